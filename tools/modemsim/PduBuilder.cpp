#include "PduBuilder.h"

#include "Hex.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace ModemSim {

namespace {

constexpr std::uint8_t kEscape = 0x1B;

// The GSM default alphabet: the code point of each septet value.
constexpr std::array<char32_t, 128> kDefaultAlphabet = {
    U'@',      U'\u00A3', U'$',      U'\u00A5', U'\u00E8', U'\u00E9', U'\u00F9', U'\u00EC',
    U'\u00F2', U'\u00C7', U'\n',     U'\u00D8', U'\u00F8', U'\r',     U'\u00C5', U'\u00E5',
    U'\u0394', U'_',      U'\u03A6', U'\u0393', U'\u039B', U'\u03A9', U'\u03A0', U'\u03A8',
    U'\u03A3', U'\u0398', U'\u039E', U'\uFFFF', U'\u00C6', U'\u00E6', U'\u00DF', U'\u00C9',
    U' ',      U'!',      U'"',      U'#',      U'\u00A4', U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'\u00A1', U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'\u00C4', U'\u00D6', U'\u00D1', U'\u00DC', U'\u00A7',
    U'\u00BF', U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'\u00E4', U'\u00F6', U'\u00F1', U'\u00FC', U'\u00E0',
};

struct ExtensionEntry {
    char32_t codePoint;
    std::uint8_t septet;
};

// Characters reached through the escape septet.
constexpr std::array<ExtensionEntry, 10> kExtension = {{
    {U'\f', 0x0A},
    {U'^', 0x14},
    {U'{', 0x28},
    {U'}', 0x29},
    {U'\\', 0x2F},
    {U'[', 0x3C},
    {U'~', 0x3D},
    {U']', 0x3E},
    {U'|', 0x40},
    {U'\u20AC', 0x65},
}};

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size()) {
            out += U'\uFFFD'; // cut short at the end
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string swapDigits(std::string_view digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const char second = i + 1 < digits.size() ? digits[i + 1] : 'F';
        out += second;
        out += digits[i];
    }
    return out;
}

std::string stripPlus(std::string_view digits) {
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    return std::string(digits);
}

void appendBcd(std::string& out, int value) {
    // Swapped semi-octets: units first.
    out += static_cast<char>('0' + value % 10);
    out += static_cast<char>('0' + (value / 10) % 10);
}

int defaultCoding(PduAlphabet alphabet) {
    switch (alphabet) {
    case PduAlphabet::Gsm7:
        return 0x00;
    case PduAlphabet::Octets:
        return 0x04;
    case PduAlphabet::Ucs2:
        break;
    }
    return 0x08;
}

// A text as the units of its alphabet: septets, UTF-16 units or octets. Units
// that belong together (an escape and its character, a surrogate pair) are
// grouped so a part boundary never separates them.
struct Units {
    std::vector<std::vector<std::uint16_t>> groups;
};

Units toUnits(PduAlphabet alphabet, std::string_view utf8Text) {
    Units units;
    switch (alphabet) {
    case PduAlphabet::Gsm7: {
        const auto septets = toGsmSeptets(utf8Text);
        for (std::size_t i = 0; i < septets.size(); ++i) {
            if (septets[i] == kEscape && i + 1 < septets.size()) {
                units.groups.push_back({septets[i], septets[i + 1]});
                ++i;
            } else {
                units.groups.push_back({septets[i]});
            }
        }
        break;
    }
    case PduAlphabet::Ucs2: {
        const auto utf16 = utf8ToUtf16(utf8Text);
        for (std::size_t i = 0; i < utf16.size(); ++i) {
            const char16_t unit = utf16[i];
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < utf16.size()) {
                units.groups.push_back({unit, utf16[i + 1]});
                ++i;
            } else {
                units.groups.push_back({unit});
            }
        }
        break;
    }
    case PduAlphabet::Octets:
        for (char32_t cp : decodeUtf8(utf8Text)) {
            units.groups.push_back({static_cast<std::uint16_t>(cp <= 0xFF ? cp : U'?')});
        }
        break;
    }
    return units;
}

// User data (after any header) and its TP-UDL contribution for a run of units.
// headerOctets is the size of the header including its length octet.
std::string encodeUnits(PduAlphabet alphabet, const std::vector<std::uint16_t>& units,
                        int headerOctets, int& userDataLength) {
    std::string hex;
    switch (alphabet) {
    case PduAlphabet::Gsm7: {
        const int headerBits = headerOctets * 8;
        const int fill = (7 - headerBits % 7) % 7;
        std::vector<std::uint8_t> septets(units.begin(), units.end());
        hex = packSeptets(septets, fill);
        userDataLength = (headerBits + fill) / 7 + static_cast<int>(septets.size());
        break;
    }
    case PduAlphabet::Ucs2:
        for (std::uint16_t unit : units) {
            Hex::appendOctet(hex, unit >> 8);
            Hex::appendOctet(hex, unit & 0xFF);
        }
        userDataLength = headerOctets + static_cast<int>(units.size()) * 2;
        break;
    case PduAlphabet::Octets:
        for (std::uint16_t unit : units) {
            Hex::appendOctet(hex, unit);
        }
        userDataLength = headerOctets + static_cast<int>(units.size());
        break;
    }
    return hex;
}

int defaultPartSize(PduAlphabet alphabet, bool reference16) {
    const int headerOctets = reference16 ? 7 : 6;
    switch (alphabet) {
    case PduAlphabet::Gsm7:
        return (140 - headerOctets) * 8 / 7;
    case PduAlphabet::Ucs2:
        return (140 - headerOctets) / 2;
    case PduAlphabet::Octets:
        break;
    }
    return 140 - headerOctets;
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8Text) {
    std::u16string out;
    for (char32_t cp : decodeUtf8(utf8Text)) {
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::vector<std::uint8_t> toGsmSeptets(std::string_view utf8Text) {
    std::vector<std::uint8_t> septets;
    for (char32_t cp : decodeUtf8(utf8Text)) {
        bool found = false;
        for (std::size_t value = 0; value < kDefaultAlphabet.size(); ++value) {
            if (value != kEscape && kDefaultAlphabet[value] == cp) {
                septets.push_back(static_cast<std::uint8_t>(value));
                found = true;
                break;
            }
        }
        for (std::size_t k = 0; !found && k < kExtension.size(); ++k) {
            if (kExtension[k].codePoint == cp) {
                septets.push_back(kEscape);
                septets.push_back(kExtension[k].septet);
                found = true;
            }
        }
        if (!found) {
            septets.push_back(0x3F); // '?'
        }
    }
    return septets;
}

std::string packSeptets(const std::vector<std::uint8_t>& septets, int fillBits) {
    std::string hex;
    unsigned accumulator = 0;
    int bits = fillBits; // the fill bits are zeros at the bottom of the first octet
    for (std::uint8_t septet : septets) {
        accumulator |= static_cast<unsigned>(septet & 0x7F) << bits;
        bits += 7;
        while (bits >= 8) {
            Hex::appendOctet(hex, static_cast<int>(accumulator & 0xFF));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) {
        Hex::appendOctet(hex, static_cast<int>(accumulator & 0xFF));
    }
    return hex;
}

std::string encodeAddress(std::string_view digits, int typeOfAddress) {
    const bool alphanumeric = (typeOfAddress & 0x70) == 0x50;
    std::string out;
    if (alphanumeric) {
        const auto septets = toGsmSeptets(digits);
        const std::string packed = packSeptets(septets);
        // The length counts useful semi-octets.
        Hex::appendOctet(out, static_cast<int>((septets.size() * 7 + 3) / 4));
        Hex::appendOctet(out, typeOfAddress);
        out += packed;
        return out;
    }
    const std::string plain = stripPlus(digits);
    Hex::appendOctet(out, static_cast<int>(plain.size()));
    Hex::appendOctet(out, typeOfAddress);
    out += swapDigits(plain);
    return out;
}

std::string encodeServiceCentre(std::string_view digits) {
    const std::string plain = stripPlus(digits);
    if (plain.empty()) {
        return "00";
    }
    std::string out;
    Hex::appendOctet(out, static_cast<int>(1 + (plain.size() + 1) / 2));
    out += "91";
    out += swapDigits(plain);
    return out;
}

std::string encodeTime(const PduTime& time) {
    std::string out;
    appendBcd(out, time.year % 100);
    appendBcd(out, time.month);
    appendBcd(out, time.day);
    appendBcd(out, time.hour);
    appendBcd(out, time.minute);
    appendBcd(out, time.second);
    const int quarters = std::abs(time.zoneQuarters);
    int zone = (quarters % 10) << 4 | (quarters / 10) % 10;
    if (time.zoneQuarters < 0) {
        zone |= 0x08;
    }
    Hex::appendOctet(out, zone);
    return out;
}

std::string buildDeliverPduFromUserData(const DeliverParams& params, bool hasHeader,
                                        int userDataLength, std::string_view userDataHex) {
    int firstOctet = 0x00; // SMS-DELIVER
    if (!params.moreMessagesToSend) {
        firstOctet |= 0x04;
    }
    if (params.statusReportIndication) {
        firstOctet |= 0x20;
    }
    if (hasHeader) {
        firstOctet |= 0x40;
    }
    if (params.replyPath) {
        firstOctet |= 0x80;
    }
    std::string pdu = encodeServiceCentre(params.serviceCentre);
    Hex::appendOctet(pdu, firstOctet);
    pdu += encodeAddress(params.sender, params.senderType);
    Hex::appendOctet(pdu, params.protocolId);
    Hex::appendOctet(pdu,
                     params.dataCoding >= 0 ? params.dataCoding : defaultCoding(params.alphabet));
    pdu += encodeTime(params.time);
    Hex::appendOctet(pdu, userDataLength);
    pdu += userDataHex;
    return pdu;
}

std::string buildDeliverPdu(const DeliverParams& params, std::string_view utf8Text) {
    const Units units = toUnits(params.alphabet, utf8Text);
    std::vector<std::uint16_t> flat;
    for (const auto& group : units.groups) {
        flat.insert(flat.end(), group.begin(), group.end());
    }
    int userDataLength = 0;
    const std::string userData = encodeUnits(params.alphabet, flat, 0, userDataLength);
    return buildDeliverPduFromUserData(params, false, userDataLength, userData);
}

std::vector<std::string> buildConcatenatedDeliverPdus(const DeliverParams& params,
                                                      std::string_view utf8Text,
                                                      const ConcatParams& concat) {
    const std::size_t partSize = static_cast<std::size_t>(
        concat.unitsPerPart > 0 ? concat.unitsPerPart
                                : defaultPartSize(params.alphabet, concat.reference16));
    const Units units = toUnits(params.alphabet, utf8Text);

    std::vector<std::vector<std::uint16_t>> parts(1);
    for (const auto& group : units.groups) {
        if (parts.back().size() + group.size() > partSize && !parts.back().empty()) {
            parts.emplace_back();
        }
        parts.back().insert(parts.back().end(), group.begin(), group.end());
    }
    if (parts.size() > 255) {
        throw std::invalid_argument("text needs more than 255 parts");
    }

    std::vector<std::string> pdus;
    const int count = static_cast<int>(parts.size());
    for (int number = 1; number <= count; ++number) {
        std::string header;
        if (concat.reference16) {
            header = "060804";
            Hex::appendOctet(header, (concat.reference >> 8) & 0xFF);
        } else {
            header = "050003";
        }
        Hex::appendOctet(header, concat.reference & 0xFF);
        Hex::appendOctet(header, count);
        Hex::appendOctet(header, number);
        const int headerOctets = static_cast<int>(header.size() / 2);
        int userDataLength = 0;
        const std::string body =
            encodeUnits(params.alphabet, parts[static_cast<std::size_t>(number - 1)], headerOctets,
                        userDataLength);
        pdus.push_back(buildDeliverPduFromUserData(params, true, userDataLength, header + body));
    }
    return pdus;
}

std::string buildStatusReportPdu(const StatusReportParams& params) {
    std::string pdu = encodeServiceCentre(params.serviceCentre);
    Hex::appendOctet(pdu, 0x06); // SMS-STATUS-REPORT, no more messages
    Hex::appendOctet(pdu, params.messageReference & 0xFF);
    pdu += encodeAddress(params.recipient, params.recipientType);
    pdu += encodeTime(params.serviceCentreTime);
    pdu += encodeTime(params.dischargeTime);
    Hex::appendOctet(pdu, params.status & 0xFF);
    return pdu;
}

int tpduLength(std::string_view pduHex) {
    if (pduHex.size() < 2) {
        return 0;
    }
    const int scaOctets = Hex::digitValue(pduHex[0]) * 16 + Hex::digitValue(pduHex[1]);
    return static_cast<int>(pduHex.size() / 2) - 1 - scaOctets;
}

} // namespace ModemSim
