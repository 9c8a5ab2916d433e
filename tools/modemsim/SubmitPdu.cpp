#include "SubmitPdu.h"

#include "Hex.h"

#include <cstdint>
#include <vector>

namespace ModemSim {

namespace {

// Reads octets front to back; every read past the end marks the reader bad.
class OctetReader {
public:
    explicit OctetReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    int next() {
        if (pos_ >= bytes_.size()) {
            bad_ = true;
            return 0;
        }
        return bytes_[pos_++];
    }
    void skip(std::size_t count) {
        if (bytes_.size() - pos_ < count) {
            bad_ = true;
            pos_ = bytes_.size();
            return;
        }
        pos_ += count;
    }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    bool bad() const { return bad_; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
    bool bad_ = false;
};

std::string swappedDigits(OctetReader& reader, int digitCount) {
    std::string digits;
    for (int i = 0; i < (digitCount + 1) / 2; ++i) {
        const int value = reader.next();
        digits += static_cast<char>("0123456789*#abcF"[value & 0x0F]);
        digits += static_cast<char>("0123456789*#abcF"[value >> 4]);
    }
    digits.resize(static_cast<std::size_t>(digitCount));
    return digits;
}

// Looks through the user-data header for a concatenation element.
void readConcatenation(const std::vector<std::uint8_t>& bytes, std::size_t headerStart,
                       SubmitPdu& pdu) {
    const std::size_t headerLength = bytes[headerStart];
    std::size_t pos = headerStart + 1;
    const std::size_t end = headerStart + 1 + headerLength;
    while (pos + 2 <= end && end <= bytes.size()) {
        const int id = bytes[pos];
        const std::size_t length = bytes[pos + 1];
        const std::size_t data = pos + 2;
        if (data + length > end) {
            return;
        }
        if (id == 0x00 && length == 3) {
            pdu.concatenated = true;
            pdu.reference = bytes[data];
            pdu.partCount = bytes[data + 1];
            pdu.partNumber = bytes[data + 2];
        } else if (id == 0x08 && length == 4) {
            pdu.concatenated = true;
            pdu.reference = bytes[data] * 256 + bytes[data + 1];
            pdu.partCount = bytes[data + 2];
            pdu.partNumber = bytes[data + 3];
        }
        pos = data + length;
    }
}

} // namespace

SubmitPdu SubmitPdu::parse(std::string_view pduHex) {
    SubmitPdu pdu;
    const auto bytes = Hex::toBytes(pduHex);
    if (!bytes || bytes->empty()) {
        return pdu;
    }
    OctetReader reader(*bytes);
    reader.skip(static_cast<std::size_t>(reader.next()));
    const std::size_t tpduStart = reader.position();

    const int firstOctet = reader.next();
    if ((firstOctet & 0x03) != 0x01) {
        return pdu;
    }
    pdu.statusReportRequested = (firstOctet & 0x20) != 0;
    const bool hasHeader = (firstOctet & 0x40) != 0;
    reader.next(); // TP-MR, assigned by the modem
    const int digitCount = reader.next();
    pdu.destinationType = reader.next();
    pdu.destination = swappedDigits(reader, digitCount);
    reader.next(); // TP-PID
    pdu.dataCoding = reader.next();
    switch ((firstOctet >> 3) & 0x03) {
    case 0x02:
        reader.skip(1);
        break;
    case 0x01:
    case 0x03:
        reader.skip(7);
        break;
    default:
        break;
    }
    const int userDataLength = reader.next();
    if (reader.bad()) {
        return pdu;
    }
    const bool sevenBit = (pdu.dataCoding & 0x0C) == 0x00;
    const std::size_t userDataOctets = sevenBit
                                           ? (static_cast<std::size_t>(userDataLength) * 7 + 7) / 8
                                           : static_cast<std::size_t>(userDataLength);
    if (reader.remaining() != userDataOctets) {
        return pdu;
    }
    if (hasHeader) {
        if (userDataOctets == 0 || (*bytes)[reader.position()] + 1u > userDataOctets) {
            return pdu;
        }
        readConcatenation(*bytes, reader.position(), pdu);
    }
    pdu.tpduLength = static_cast<int>(bytes->size() - tpduStart);
    pdu.valid = true;
    return pdu;
}

} // namespace ModemSim
