#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Engine {

// The AT commands (3GPP TS 27.005, PDU mode) a link sends.
inline constexpr std::string_view kNewMessageIndicationCommand = "AT+CNMI=2,2,0,1,1";
inline constexpr std::string_view kServiceCentreQueryCommand = "AT+CSCA?";
inline constexpr std::string_view kSerialNumberQueryCommand = "AT+CGSN";

// "AT+CMGF=%d": 0 selects PDU mode.
std::string messageFormatCommand(int mode);
// "AT+CMGL=%d": 0 unread, 1 read messages stored on the SIM.
std::string listMessagesCommand(int stat);
// "AT+CMGS=%d" with the submitLength of the PDU that follows.
std::string sendMessageCommand(int length);
// "AT+CMGD=%d" with a storage index from a "+CMGL:" listing.
std::string deleteMessageCommand(int index);

inline constexpr int kPduMode = 0;
inline constexpr int kListUnread = 0;
inline constexpr int kListRead = 1;

// The answers a link waits for after a command.
inline constexpr std::string_view kOkAnswer = "OK\r\n";
inline constexpr std::string_view kPduPromptAnswer = "\r\n> ";

// The markers that cut a response into entries, in the order the link keeps
// them. Each begins with CRLF.
inline constexpr std::string_view kStoredNoticeMarker = "\r\n+CMTI: \"SM\",";
inline constexpr std::string_view kListingMarker = "\r\n+CMGL:";
inline constexpr std::string_view kDeliverMarker = "\r\n+CMT:";
inline constexpr std::string_view kStatusReportMarker = "\r\n+CDS:";
inline constexpr std::array<std::string_view, 4> kResponseMarkers = {
    kStoredNoticeMarker, kListingMarker, kDeliverMarker, kStatusReportMarker};

} // namespace Engine
