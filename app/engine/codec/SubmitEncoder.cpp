// SMS-SUBMIT encoding (3GPP TS 23.040, 9.2.2.2) and the reference counter.
#include "corekit/Log.h"
#include "engine/codec/ConcatReferences.h"
#include "engine/codec/HexText.h"
#include "engine/codec/PduCodec.h"
#include "engine/codec/TextConvert.h"
#include "facade/SystemSettingOp.h"
#include "recstore/CADOException.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace Engine {

namespace {

// The country code put in front of every destination, whatever it starts with.
constexpr std::string_view kCountryCode = "86";
// Service-centre length 00, first octet, message reference 00.
constexpr std::string_view kSingleHead = "003100";
constexpr std::string_view kPartHead = "007100";
constexpr std::string_view kInternationalAddress = "91";
// Protocol identifier 00, data coding 08 (UCS-2), relative validity 00.
constexpr std::string_view kPidDcsValidity = "000800";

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
std::string addressHead(std::string_view head, std::string_view destination) {
    std::string digits(kCountryCode);
    digits += destination;
    std::string pdu(head);
    appendHexOctet(pdu, static_cast<std::uint8_t>(digits.size()));
    pdu += kInternationalAddress;
    pdu += swapSemiOctets(digits);
    pdu += kPidDcsValidity;
    return pdu;
}

std::string singlePdu(std::string_view destination, std::u16string_view units) {
    std::string pdu = addressHead(kSingleHead, destination);
    appendHexOctet(pdu, static_cast<std::uint8_t>(units.size() * 2));
    pdu += ucs2Hex(units);
    return pdu;
}

std::string splitPdus(std::string_view destination, std::u16string_view units, int reference) {
    const std::size_t count = (units.size() + kPartUnits - 1) / kPartUnits;
    const std::string head = addressHead(kPartHead, destination);
    std::string pdus;
    for (std::size_t i = 0; i < count; ++i) {
        const std::u16string_view part = units.substr(i * kPartUnits, kPartUnits);
        if (i > 0)
            pdus += ',';
        pdus += head;
        appendHexOctet(pdus, static_cast<std::uint8_t>(part.size() * 2 + 6));
        // The header's three values come out in lower case, as peers have
        // always received them.
        pdus += "050003";
        appendHexOctet(pdus, static_cast<std::uint8_t>(reference), false);
        appendHexOctet(pdus, static_cast<std::uint8_t>(count), false);
        appendHexOctet(pdus, static_cast<std::uint8_t>(i + 1), false);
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
    // Anything but digits would put foreign characters into the PDU the modem
    // reads after "> ", where a Ctrl-Z or CR ends it early.
    if (!allDigits(destination)) {
        Common::logMessage("destination is not a number; message not encoded",
                           Common::LogLevelWarning);
        return {};
    }
    const std::u16string units = utf8ToUtf16(text);
    if (units.size() <= kSinglePduUnits)
        return singlePdu(destination, units);
    if (units.size() > kMaxParts * kPartUnits) {
        Common::logMessage("message of " + std::to_string(units.size()) +
                               " units needs more than 255 parts; not encoded",
                           Common::LogLevelWarning);
        return {};
    }
    return splitPdus(destination, units, nextReference());
}

int nextConcatReference(int port) {
    return ConcatReferences::instance().next(port);
}

} // namespace Engine
