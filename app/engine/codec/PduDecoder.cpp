// SMS-DELIVER and SMS-STATUS-REPORT decoding (3GPP TS 23.040, 9.2.2.1 and
// 9.2.2.3), with the service-centre address in front as modems give it.
#include "engine/codec/HexText.h"
#include "engine/codec/OctetReader.h"
#include "engine/codec/PduCodec.h"

namespace Engine {

namespace {

constexpr std::uint8_t kUserDataHeaderIndicator = 0x40;
constexpr std::size_t kStampOctets = 7;

bool skipServiceCentre(OctetReader& reader) {
    std::uint8_t length = 0;
    return reader.readOctet(length) && reader.skip(length);
}

// An address field: digit count, type of address (not evaluated), the digits
// as swapped semi-octets. The digits come back as received, fill digit
// included, in the case of the PDU text.
bool readAddress(OctetReader& reader, std::string_view pdu, std::string& digits) {
    std::uint8_t count = 0;
    if (!reader.readOctet(count) || !reader.skip(1))
        return false;
    const std::size_t start = reader.position();
    if (!reader.skip((count + 1u) / 2))
        return false;
    digits = swapSemiOctets(pdu.substr(start * 2, (reader.position() - start) * 2));
    return true;
}

// The stamp's text, for stampToTime.
bool readStamp(OctetReader& reader, std::string_view pdu, std::string_view& stamp) {
    const std::size_t start = reader.position();
    if (!reader.skip(kStampOctets))
        return false;
    stamp = pdu.substr(start * 2, kStampOctets * 2);
    return true;
}

int decimalDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

} // namespace

DeliverResult decodeDeliverPdu(std::string_view pdu) {
    return decodeDeliverPdu(pdu, ConcatenationStore::instance(), ConcatenationStore::Clock::now());
}

DeliverResult decodeDeliverPdu(std::string_view pdu, ConcatenationStore& store,
                               ConcatenationStore::Clock::time_point now) {
    DeliverResult result;
    result.undecodable = true;
    const std::optional<std::string> octets = hexToOctets(pdu);
    if (!octets)
        return result;
    OctetReader reader(*octets);
    std::uint8_t firstOctet = 0, protocol = 0, coding = 0, length = 0;
    std::string sender;
    std::string_view stamp;
    if (!skipServiceCentre(reader) || !reader.readOctet(firstOctet) ||
        !readAddress(reader, pdu, sender) || !reader.readOctet(protocol) ||
        !reader.readOctet(coding) || !readStamp(reader, pdu, stamp) || !reader.readOctet(length))
        return result;
    const std::optional<UserData> userData =
        parseUserData(reader.rest(), length, alphabetForCoding(coding),
                      (firstOctet & kUserDataHeaderIndicator) != 0);
    if (!userData)
        return result;

    // Only a whole PDU reaches the store; the key uses the digits as received.
    ReassembledText text = reassembleConcatenated(*userData, sender, store, now);
    result.undecodable = false;
    result.sender = normaliseNumber(sender);
    result.text = std::move(text.text);
    result.partial = !text.complete;
    result.partKey = std::move(text.key);
    result.repeatedPart = text.repeated;
    result.time = stampToTime(stamp);
    return result;
}

StatusReportResult decodeStatusReportPdu(std::string_view pdu) {
    StatusReportResult result;
    result.undecodable = true;
    const std::optional<std::string> octets = hexToOctets(pdu);
    if (!octets)
        return result;
    OctetReader reader(*octets);
    std::string recipient;
    std::string_view serviceCentreStamp, dischargeStamp;
    // The first octet is not evaluated; the message reference is the one the
    // modem gave the part in its "+CMGS: <mr>" answer.
    const std::size_t referencePosition = skipServiceCentre(reader) ? reader.position() + 1 : 0;
    if (referencePosition == 0 || !reader.skip(2) || !readAddress(reader, pdu, recipient) ||
        !readStamp(reader, pdu, serviceCentreStamp) || !readStamp(reader, pdu, dischargeStamp))
        return result;
    const std::size_t statusPosition = reader.position();
    if (!reader.skip(1))
        return result;
    result.undecodable = false;
    result.recipient = normaliseNumber(recipient);
    result.status = std::string(pdu.substr(statusPosition * 2, 2));
    result.statusOctet = static_cast<unsigned char>((*octets)[statusPosition]);
    result.reference = static_cast<unsigned char>((*octets)[referencePosition]);
    result.time = stampToTime(dischargeStamp);
    return result;
}

DecodedTime stampToTime(std::string_view stamp) {
    // Year, month, day, hour, minute, second; the time zone octet is not used.
    constexpr std::size_t kFields = 6;
    if (stamp.size() < kFields * 2)
        return {};
    int fields[kFields] = {};
    for (std::size_t i = 0; i < kFields; ++i) {
        const int units = decimalDigit(stamp[2 * i]);
        const int tens = decimalDigit(stamp[2 * i + 1]);
        if (units < 0 || tens < 0)
            return {};
        fields[i] = tens * 10 + units;
    }
    const Common::DateTime time(2000 + fields[0], fields[1], fields[2], fields[3], fields[4],
                                fields[5]);
    if (!time.isValid())
        return {};
    return {time, true};
}

std::string normaliseNumber(std::string_view digits) {
    std::string number(digits);
    if (number.size() < 4)
        return number;
    if (number.compare(0, 2, "86") == 0)
        number.erase(0, 2);
    if (!number.empty() && (number.back() == 'F' || number.back() == 'f'))
        number.pop_back();
    return number;
}

} // namespace Engine
