#include "engine/codec/Gsm7Alphabet.h"

#include "engine/codec/TextConvert.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace Engine {

namespace {

constexpr std::uint8_t kEscape = 0x1B;

// 3GPP TS 23.038, 6.2.1: the default alphabet. ESC (0x1B) is handled apart.
constexpr std::array<char16_t, 128> kDefaultAlphabet = {
    u'@',      u'\u00A3', u'$',      u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC',
    u'\u00F2', u'\u00C7', u'\n',     u'\u00D8', u'\u00F8', u'\r',     u'\u00C5', u'\u00E5',
    u'\u0394', u'_',      u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8',
    u'\u03A3', u'\u0398', u'\u039E', u' ',      u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9',
    u' ',      u'!',      u'"',      u'#',      u'\u00A4', u'%',      u'&',      u'\'',
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',
    u'\u00A1', u'A',      u'B',      u'C',      u'D',      u'E',      u'F',      u'G',
    u'H',      u'I',      u'J',      u'K',      u'L',      u'M',      u'N',      u'O',
    u'P',      u'Q',      u'R',      u'S',      u'T',      u'U',      u'V',      u'W',
    u'X',      u'Y',      u'Z',      u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7',
    u'\u00BF', u'a',      u'b',      u'c',      u'd',      u'e',      u'f',      u'g',
    u'h',      u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o',
    u'p',      u'q',      u'r',      u's',      u't',      u'u',      u'v',      u'w',
    u'x',      u'y',      u'z',      u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0',
};

// 6.2.1.1: the extension table; 0 where a code has no symbol of its own.
char16_t extensionSymbol(std::uint8_t code) {
    switch (code) {
    case 0x0A:
        return u'\f'; // page break
    case 0x14:
        return u'^';
    case 0x28:
        return u'{';
    case 0x29:
        return u'}';
    case 0x2F:
        return u'\\';
    case 0x3C:
        return u'[';
    case 0x3D:
        return u'~';
    case 0x3E:
        return u']';
    case 0x40:
        return u'|';
    case 0x65:
        return u'\u20AC';
    default:
        return 0;
    }
}

constexpr std::uint8_t kExtensionCodes[] = {0x0A, 0x14, 0x28, 0x29, 0x2F,
                                            0x3C, 0x3D, 0x3E, 0x40, 0x65};

// Character to septet code; extension characters carry 0x80 on top of their code.
const std::unordered_map<char32_t, std::uint8_t>& encodeTable() {
    static const std::unordered_map<char32_t, std::uint8_t> table = [] {
        std::unordered_map<char32_t, std::uint8_t> map;
        for (std::uint8_t code = 0; code < kDefaultAlphabet.size(); ++code) {
            // 0x1B is ESC; its slot in the table above only stands in for a space.
            if (code != kEscape)
                map.emplace(kDefaultAlphabet[code], code);
        }
        for (std::uint8_t code : kExtensionCodes)
            map.emplace(extensionSymbol(code), static_cast<std::uint8_t>(code | 0x80));
        return map;
    }();
    return table;
}

} // namespace

std::optional<std::string> encodeGsm7(std::string_view utf8) {
    // Malformed UTF-8 arrives as U+FFFD, which has no septet.
    const std::u16string units = utf8ToUtf16(utf8);
    const auto& table = encodeTable();
    std::string septets;
    septets.reserve(units.size());
    for (char16_t unit : units) {
        const auto found = table.find(unit);
        if (found == table.end())
            return std::nullopt;
        if (found->second & 0x80)
            septets.push_back(static_cast<char>(kEscape));
        septets.push_back(static_cast<char>(found->second & 0x7F));
    }
    return septets;
}

std::string packSeptets(std::string_view septets, unsigned fillBits) {
    const std::size_t bits = fillBits + septets.size() * 7;
    std::string octets((bits + 7) / 8, '\0');
    std::size_t bit = fillBits;
    for (char septet : septets) {
        const unsigned value = static_cast<std::uint8_t>(septet) & 0x7Fu;
        const std::size_t byte = bit / 8;
        const unsigned shift = bit % 8;
        octets[byte] =
            static_cast<char>(static_cast<std::uint8_t>(octets[byte]) | (value << shift));
        if (shift > 1)
            octets[byte + 1] = static_cast<char>(value >> (8 - shift));
        bit += 7;
    }
    return octets;
}

std::string unpackSeptets(std::string_view octets, std::size_t count) {
    std::string septets;
    const std::size_t available = octets.size() * 8 / 7;
    if (count > available)
        count = available;
    septets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = i * 7;
        const std::size_t byte = bit / 8;
        const unsigned shift = bit % 8;
        unsigned value = static_cast<std::uint8_t>(octets[byte]) >> shift;
        if (shift > 1)
            value |= static_cast<unsigned>(static_cast<std::uint8_t>(octets[byte + 1]))
                     << (8 - shift);
        septets.push_back(static_cast<char>(value & 0x7F));
    }
    return septets;
}

std::string decodeGsm7(std::string_view septets) {
    std::string text;
    text.reserve(septets.size());
    for (std::size_t i = 0; i < septets.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(septets[i] & 0x7F);
        if (code != kEscape) {
            appendUtf8(text, kDefaultAlphabet[code]);
            continue;
        }
        // A lone ESC, and ESC ESC (reserved for a further table), show as a space.
        if (i + 1 >= septets.size()) {
            text.push_back(' ');
            continue;
        }
        const auto next = static_cast<std::uint8_t>(septets[++i] & 0x7F);
        if (next == kEscape) {
            text.push_back(' ');
            continue;
        }
        // A code without an extension symbol shows as its default-alphabet character.
        const char16_t symbol = extensionSymbol(next);
        appendUtf8(text, symbol != 0 ? symbol : kDefaultAlphabet[next]);
    }
    return text;
}

} // namespace Engine
