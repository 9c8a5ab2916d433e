#pragma once

#include "corekit/DateTime.h"
#include "engine/codec/ConcatenationStore.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Outgoing texts: up to 70 UTF-16 units go in one PDU, longer ones in parts of
// 67 units behind a concatenation header, at most 255 parts.
inline constexpr std::size_t kSinglePduUnits = 70;
inline constexpr std::size_t kPartUnits = 67;
inline constexpr std::size_t kMaxParts = 255;
// Texts of the GSM 7-bit alphabet: 160 septets in one PDU, 153 per part.
inline constexpr std::size_t kSinglePduSeptets = 160;
inline constexpr std::size_t kPartSeptets = 153;

// How a text is put into SMS-SUBMIT PDUs. The defaults give UCS-2 with
// relative validity 00 (TS 23.040, 9.2.3.12.1: five minutes).
struct SubmitOptions {
    bool sevenBitWhenPossible = false; // GSM 7-bit when every character has a septet
    std::uint8_t validity = 0;         // TP-VP, relative format
};

// The options the settings "Use7BitWhenPossible" (empty = on, "0" = off) and
// "ValidityPeriod" (the relative octet in decimal, empty = 0) give.
SubmitOptions submitOptionsFromSettings();

// A decoded time stamp: local date and time, valid only when it names a real
// date and time.
struct DecodedTime {
    Common::DateTime time = Common::DateTime::invalid();
    bool valid = false;
};

// One entry cut from a modem response.
struct ResponseEntry {
    std::string header;      // between the marker and the first CRLF
    std::string pdu;         // the following line
    bool terminated = false; // the PDU line ended in CRLF
};

// A received SMS-DELIVER. When undecodable is set the PDU was broken (odd
// length, a non-hex digit, or too short for its fields) and the other fields
// are empty: the caller stores nothing for it.
struct DeliverResult {
    bool undecodable = false;
    std::string sender;        // address digits after normaliseNumber
    std::string text;          // empty while a concatenated message misses parts
    DecodedTime time;          // the service-centre time stamp
    bool partial = false;      // a part of a concatenated message that is not complete yet
    std::string partKey;       // the concatenated message it belongs to, else ""
    bool repeatedPart = false; // a part that was received before
};

// A received SMS-STATUS-REPORT; undecodable as for DeliverResult.
struct StatusReportResult {
    bool undecodable = false;
    std::string recipient; // address digits after normaliseNumber
    std::string status;    // TP-Status as its two hex digits; "00" delivered
    int statusOctet = 0;   // the same as a number
    int reference = 0;     // TP-MR: the modem's "+CMGS: <mr>" of the reported part
    DecodedTime time;      // the discharge time
};

// The SMS-SUBMIT PDUs for destination (a stored number without country code)
// and text, joined by ","; the port selects the reference counter of
// concatenated messages. Empty when the text needs more than 255 parts or the
// destination is not all digits, so the send counts as failed.
std::string encodeSubmitPdus(std::string_view destination, std::string_view text, int port);
// The same with the reference taken from nextReference, called only for a
// message that is split.
std::string encodeSubmitPdus(std::string_view destination, std::string_view text,
                             const std::function<int()>& nextReference);
// The same with the coding and validity of options.
std::string encodeSubmitPdus(std::string_view destination, std::string_view text,
                             const std::function<int()>& nextReference,
                             const SubmitOptions& options);

// The number of PDUs text takes with options; 0 when it needs more than 255.
std::size_t submitPartCount(std::string_view text, const SubmitOptions& options);

// The PDU's length in octets without its service-centre octet, for "AT+CMGS=%d".
int submitLength(std::string_view pdu);

// The reference (1..255) for the next concatenated message of the port, held
// in memory and reserved in batches in the setting "Comport%dMsgID".
int nextConcatReference(int port);

// Appends F to an odd digit count, then exchanges each pair of characters.
std::string swapSemiOctets(std::string_view digits);
// The first 70 UTF-16 units of text as upper-case UCS-2 big-endian hex.
std::string toUcs2Hex(std::string_view text);
// Hex digits read left to right, every other character skipped; 0 for none.
// Saturates at the largest int.
int parseHexNumber(std::string_view text);

// The entries after each occurrence of marker in response, in order.
std::vector<ResponseEntry> extractEntries(std::string_view response, std::string_view marker);

// Decodes an SMS-DELIVER line (service-centre address first). Parts of a
// concatenated message go through the process-wide ConcatenationStore.
DeliverResult decodeDeliverPdu(std::string_view pdu);
DeliverResult decodeDeliverPdu(std::string_view pdu, ConcatenationStore& store,
                               ConcatenationStore::Clock::time_point now);
// Decodes an SMS-STATUS-REPORT line (service-centre address first).
StatusReportResult decodeStatusReportPdu(std::string_view pdu);

// Seven octets of swapped decimal semi-octets (TS 23.040, 9.2.3.11) as a
// local time of the year 20yy; the time zone is not applied.
DecodedTime stampToTime(std::string_view stamp);

// For four or more digits: a leading "86" removed, then a trailing F.
std::string normaliseNumber(std::string_view digits);

} // namespace Engine
