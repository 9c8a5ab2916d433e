#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builders for the PDUs a network hands to a modem: SMS-DELIVER (single and
// concatenated, GSM 7-bit, UCS-2 or 8-bit) and SMS-STATUS-REPORT. They are the
// test side's own encoder, written apart from the program's codec so each can
// check the other. Output is upper-case hex, two digits per octet, starting
// with the service-centre address the way a modem reports it.
namespace ModemSim {

// A service-centre time stamp. zoneQuarters is the offset from UTC in quarter
// hours (32 = UTC+8), negative west of Greenwich.
struct PduTime {
    int year = 2024;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int zoneQuarters = 32;
};

enum class PduAlphabet { Gsm7, Ucs2, Octets };

struct DeliverParams {
    std::string sender = "8613912345678";        // digits; a leading '+' is dropped
    int senderType = 0x91;                       // type of address octet
    std::string serviceCentre = "8613800100500"; // empty: length octet 00 only
    PduAlphabet alphabet = PduAlphabet::Ucs2;
    int protocolId = 0x00;
    int dataCoding = -1; // -1: 00, 08 or 04 after the alphabet
    PduTime time;
    bool moreMessagesToSend = false; // TP-MMS clear means "more messages waiting"
    bool replyPath = false;
    bool statusReportIndication = false;
};

// How a long text is cut: the reference and its width, and the part size in
// the alphabet's units (septets, UTF-16 units or octets); 0 takes the largest
// size that fits 140 octets with the header (153/67/134, or 152/66/133 with a
// 16-bit reference).
struct ConcatParams {
    int reference = 1;
    bool reference16 = false;
    int unitsPerPart = 0;
};

struct StatusReportParams {
    std::string recipient = "8613912345678";
    int recipientType = 0x91;
    std::string serviceCentre = "8613800100500";
    int messageReference = 0;
    PduTime serviceCentreTime;
    PduTime dischargeTime;
    int status = 0x00; // TP-Status: 00 delivered
};

// One SMS-DELIVER carrying the whole text, whatever its length (the caller
// keeps it within one message when it wants a valid PDU).
std::string buildDeliverPdu(const DeliverParams& params, std::string_view utf8Text);

// The parts of a concatenated SMS-DELIVER, in part order, each with its
// concatenation header (and fill bits for 7-bit text).
std::vector<std::string> buildConcatenatedDeliverPdus(const DeliverParams& params,
                                                      std::string_view utf8Text,
                                                      const ConcatParams& concat = {});

// The lowest level: a DELIVER around user data that is already encoded.
// userDataLength is the TP-UDL value (septets for 7-bit, octets otherwise);
// hasHeader sets TP-UDHI.
std::string buildDeliverPduFromUserData(const DeliverParams& params, bool hasHeader,
                                        int userDataLength, std::string_view userDataHex);

std::string buildStatusReportPdu(const StatusReportParams& params);

// The length a modem announces in "+CMT: ,<len>", "+CDS: <len>" and
// "+CMGL: ...,<len>": octets after the service-centre address.
int tpduLength(std::string_view pduHex);

// Pieces, public for tests that need odd content.
std::string encodeAddress(std::string_view digits, int typeOfAddress); // length, type, digits
std::string encodeServiceCentre(std::string_view digits);              // "00" when empty
std::string encodeTime(const PduTime& time);
// GSM default alphabet with the extension table (escape 1B); a character
// outside both becomes '?'.
std::vector<std::uint8_t> toGsmSeptets(std::string_view utf8Text);
// Packs septets least significant bit first after fillBits zero bits.
std::string packSeptets(const std::vector<std::uint8_t>& septets, int fillBits = 0);
std::u16string utf8ToUtf16(std::string_view utf8Text);

} // namespace ModemSim
