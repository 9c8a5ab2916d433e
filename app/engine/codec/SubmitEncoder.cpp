// SMS-SUBMIT encoding (3GPP TS 23.040, 9.2.2.2) and the reference counter.
#include "corekit/Log.h"
#include "engine/codec/ConcatReferences.h"
#include "engine/codec/Gsm7Alphabet.h"
#include "engine/codec/HexText.h"
#include "engine/codec/PduCodec.h"
#include "engine/codec/TextConvert.h"
#include "facade/SystemSettingOp.h"
#include "recstore/CADOException.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace Engine {

namespace {

// A setting's number the way the program has always read it: blanks, a
// sign, digits up to the first other character; 0 without digits. Values
// beyond the int range saturate.
long long readDecimal(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        value = std::min<long long>(value * 10 + (text[pos] - '0'), LLONG_MAX / 20);
    return negative ? -value : value;
}

// The country code put in front of every destination, whatever it starts with.
constexpr std::string_view kCountryCode = "86";
// Service-centre length 00, first octet, message reference 00.
constexpr std::string_view kSingleHead = "003100";
constexpr std::string_view kPartHead = "007100";
constexpr std::string_view kInternationalAddress = "91";
constexpr std::uint8_t kProtocolId = 0x00;
constexpr std::uint8_t kCodingGsm7 = 0x00;
constexpr std::uint8_t kCodingUcs2 = 0x08;
// The concatenation header (IEI 00, 8-bit reference) is six octets; one fill
// bit brings 7-bit text after it to a septet boundary.
constexpr std::size_t kHeaderOctets = 6;
constexpr unsigned kHeaderFillBits = 1;
constexpr std::size_t kHeaderSeptets = 7;

std::string ucs2Hex(std::u16string_view units) {
    std::string hex;
    hex.reserve(units.size() * 4);
    for (char16_t unit : units) {
        appendHexOctet(hex, static_cast<std::uint8_t>(unit >> 8));
        appendHexOctet(hex, static_cast<std::uint8_t>(unit & 0xFF));
    }
    return hex;
}

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Everything up to the user-data length; the same for every PDU of a message.
std::string addressHead(std::string_view head, std::string_view destination, std::uint8_t coding,
                        std::uint8_t validity) {
    std::string digits(kCountryCode);
    digits += destination;
    std::string pdu(head);
    appendHexOctet(pdu, static_cast<std::uint8_t>(digits.size()));
    pdu += kInternationalAddress;
    pdu += swapSemiOctets(digits);
    appendHexOctet(pdu, kProtocolId);
    appendHexOctet(pdu, coding);
    appendHexOctet(pdu, validity);
    return pdu;
}

void appendConcatHeader(std::string& pdu, int reference, std::size_t count, std::size_t number) {
    // The header's three values come out in lower case, as peers have
    // always received them.
    pdu += "050003";
    appendHexOctet(pdu, static_cast<std::uint8_t>(reference), false);
    appendHexOctet(pdu, static_cast<std::uint8_t>(count), false);
    appendHexOctet(pdu, static_cast<std::uint8_t>(number), false);
}

void appendOctetsHex(std::string& pdu, std::string_view octets) {
    for (char octet : octets)
        appendHexOctet(pdu, static_cast<std::uint8_t>(octet));
}

// Septets cut into parts of at most 153, an escape pair never split.
std::vector<std::string_view> septetParts(std::string_view septets) {
    std::vector<std::string_view> parts;
    while (!septets.empty()) {
        std::size_t size = std::min(septets.size(), kPartSeptets);
        if (size < septets.size()) {
            // Count the escapes before the cut: an odd run ending at the cut
            // would leave an ESC whose code is in the next part.
            std::size_t run = 0;
            while (run < size && septets[size - 1 - run] == '\x1B')
                ++run;
            if (run % 2 == 1)
                --size;
        }
        parts.push_back(septets.substr(0, size));
        septets.remove_prefix(size);
    }
    return parts;
}

std::string sevenBitPdus(std::string_view destination, std::string_view septets,
                         const std::function<int()>& nextReference, std::uint8_t validity) {
    if (septets.size() <= kSinglePduSeptets) {
        std::string pdu = addressHead(kSingleHead, destination, kCodingGsm7, validity);
        appendHexOctet(pdu, static_cast<std::uint8_t>(septets.size()));
        appendOctetsHex(pdu, packSeptets(septets));
        return pdu;
    }
    const std::vector<std::string_view> parts = septetParts(septets);
    if (parts.size() > kMaxParts) {
        Common::logMessage("message of " + std::to_string(septets.size()) +
                               " septets needs more than 255 parts; not encoded",
                           Common::LogLevelWarning);
        return {};
    }
    const int reference = nextReference();
    const std::string head = addressHead(kPartHead, destination, kCodingGsm7, validity);
    std::string pdus;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            pdus += ',';
        pdus += head;
        appendHexOctet(pdus, static_cast<std::uint8_t>(kHeaderSeptets + parts[i].size()));
        appendConcatHeader(pdus, reference, parts.size(), i + 1);
        appendOctetsHex(pdus, packSeptets(parts[i], kHeaderFillBits));
    }
    return pdus;
}

std::string singlePdu(std::string_view destination, std::u16string_view units,
                      std::uint8_t validity) {
    std::string pdu = addressHead(kSingleHead, destination, kCodingUcs2, validity);
    appendHexOctet(pdu, static_cast<std::uint8_t>(units.size() * 2));
    pdu += ucs2Hex(units);
    return pdu;
}

std::string splitPdus(std::string_view destination, std::u16string_view units, int reference,
                      std::uint8_t validity) {
    const std::size_t count = (units.size() + kPartUnits - 1) / kPartUnits;
    const std::string head = addressHead(kPartHead, destination, kCodingUcs2, validity);
    std::string pdus;
    for (std::size_t i = 0; i < count; ++i) {
        const std::u16string_view part = units.substr(i * kPartUnits, kPartUnits);
        if (i > 0)
            pdus += ',';
        pdus += head;
        appendHexOctet(pdus, static_cast<std::uint8_t>(part.size() * 2 + kHeaderOctets));
        appendConcatHeader(pdus, reference, count, i + 1);
        pdus += ucs2Hex(part);
    }
    return pdus;
}

} // namespace

std::string swapSemiOctets(std::string_view digits) {
    std::string swapped(digits);
    if (swapped.size() % 2 != 0)
        swapped.push_back('F');
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

std::string toUcs2Hex(std::string_view text) {
    const std::u16string units = utf8ToUtf16(text);
    return ucs2Hex(std::u16string_view(units).substr(0, kSinglePduUnits));
}

int parseHexNumber(std::string_view text) {
    long long value = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit >= 0)
            value = std::min<long long>(value * 16 + digit, INT_MAX);
    }
    return static_cast<int>(value);
}

int submitLength(std::string_view pdu) {
    if (pdu.size() < 2)
        return 0;
    return static_cast<int>((pdu.size() - 2) / 2);
}

std::string encodeSubmitPdus(std::string_view destination, std::string_view text, int port) {
    return encodeSubmitPdus(destination, text, [port] { return nextConcatReference(port); });
}

std::string encodeSubmitPdus(std::string_view destination, std::string_view text,
                             const std::function<int()>& nextReference) {
    return encodeSubmitPdus(destination, text, nextReference, SubmitOptions{});
}

std::size_t submitPartCount(std::string_view text, const SubmitOptions& options) {
    if (options.sevenBitWhenPossible) {
        if (const auto septets = encodeGsm7(text)) {
            if (septets->size() <= kSinglePduSeptets)
                return 1;
            const std::size_t parts = septetParts(*septets).size();
            return parts > kMaxParts ? 0 : parts;
        }
    }
    const std::size_t units = utf8ToUtf16(text).size();
    if (units <= kSinglePduUnits)
        return 1;
    const std::size_t parts = (units + kPartUnits - 1) / kPartUnits;
    return parts > kMaxParts ? 0 : parts;
}

SubmitOptions submitOptionsFromSettings() {
    SubmitOptions options;
    options.sevenBitWhenPossible = true;
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (settings == nullptr)
        return options;
    try {
        // Read at every message: cached, so a message costs no settings query.
        const std::string sevenBit =
            settings->findCachedItemValue("Use7BitWhenPossible").value_or(std::string());
        options.sevenBitWhenPossible = sevenBit.empty() || readDecimal(sevenBit) != 0;
        const std::string validity =
            settings->findCachedItemValue("ValidityPeriod").value_or(std::string());
        const long long value = validity.empty() ? 0 : readDecimal(validity);
        if (value >= 0 && value <= 255) {
            options.validity = static_cast<std::uint8_t>(value);
        } else {
            Common::logMessage("ValidityPeriod " + validity + " is not 0..255; 0 used",
                               Common::LogLevelWarning);
        }
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("send settings not read: " + e.getDescription(), Common::LogLevelError);
    }
    return options;
}

std::string encodeSubmitPdus(std::string_view destination, std::string_view text,
                             const std::function<int()>& nextReference,
                             const SubmitOptions& options) {
    // Anything but digits would put foreign characters into the PDU the modem
    // reads after "> ", where a Ctrl-Z or CR ends it early.
    if (!allDigits(destination)) {
        Common::logMessage("destination is not a number; message not encoded",
                           Common::LogLevelWarning);
        return {};
    }
    if (options.sevenBitWhenPossible) {
        if (const auto septets = encodeGsm7(text))
            return sevenBitPdus(destination, *septets, nextReference, options.validity);
    }
    const std::u16string units = utf8ToUtf16(text);
    if (units.size() <= kSinglePduUnits)
        return singlePdu(destination, units, options.validity);
    if (units.size() > kMaxParts * kPartUnits) {
        Common::logMessage("message of " + std::to_string(units.size()) +
                               " units needs more than 255 parts; not encoded",
                           Common::LogLevelWarning);
        return {};
    }
    return splitPdus(destination, units, nextReference(), options.validity);
}

int nextConcatReference(int port) {
    return ConcatReferences::instance().next(port);
}

} // namespace Engine
