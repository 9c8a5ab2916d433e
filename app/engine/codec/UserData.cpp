#include "engine/codec/UserData.h"

#include "engine/codec/Gsm7Alphabet.h"
#include "engine/codec/HexText.h"
#include "engine/codec/TextConvert.h"

namespace Engine {

namespace {

constexpr std::uint8_t kConcat8BitElement = 0x00;
constexpr std::uint8_t kConcat16BitElement = 0x08;

std::string referenceText(std::string_view octets) {
    std::string text;
    for (char c : octets)
        appendHexOctet(text, static_cast<std::uint8_t>(c));
    return text;
}

// Walks the information elements; false when one runs past the header. A
// concatenation element with a part number of 0 or above the count is
// ignored, as TS 23.040 asks, and the message then stands alone.
bool parseHeader(std::string_view header, std::optional<ConcatHeader>& concat) {
    std::size_t pos = 0;
    while (pos < header.size()) {
        if (pos + 2 > header.size())
            return false;
        const auto id = static_cast<std::uint8_t>(header[pos]);
        const auto length = static_cast<std::uint8_t>(header[pos + 1]);
        pos += 2;
        if (pos + length > header.size())
            return false;
        const std::string_view data = header.substr(pos, length);
        pos += length;
        std::size_t referenceLength = 0;
        if (id == kConcat8BitElement && length == 3)
            referenceLength = 1;
        else if (id == kConcat16BitElement && length == 4)
            referenceLength = 2;
        else
            continue;
        ConcatHeader element;
        element.reference = referenceText(data.substr(0, referenceLength));
        element.count = static_cast<std::uint8_t>(data[referenceLength]);
        element.number = static_cast<std::uint8_t>(data[referenceLength + 1]);
        if (element.number >= 1 && element.number <= element.count && !concat)
            concat = std::move(element);
    }
    return true;
}

} // namespace

std::optional<UserData> parseUserData(std::string_view octets, std::uint8_t length,
                                      Alphabet alphabet, bool hasHeader) {
    UserData result;
    result.alphabet = alphabet;
    const std::size_t octetCount =
        alphabet == Alphabet::Gsm7 ? (std::size_t(length) * 7 + 7) / 8 : length;
    if (octets.size() < octetCount)
        return std::nullopt;
    octets = octets.substr(0, octetCount);

    std::size_t headerOctets = 0;
    if (hasHeader) {
        if (octets.empty())
            return std::nullopt;
        headerOctets = 1 + static_cast<std::uint8_t>(octets[0]);
        if (headerOctets > octets.size())
            return std::nullopt;
        if (!parseHeader(octets.substr(1, headerOctets - 1), result.concat))
            return std::nullopt;
    }

    if (alphabet == Alphabet::Gsm7) {
        // The header plus its fill bits take whole septets; the text starts on
        // the next septet boundary.
        const std::size_t headerSeptets = (headerOctets * 8 + 6) / 7;
        std::string septets = unpackSeptets(octets, length);
        if (headerSeptets > septets.size())
            return std::nullopt;
        result.body = septets.substr(headerSeptets);
    } else {
        result.body = std::string(octets.substr(headerOctets));
    }
    return result;
}

std::string decodeBodyText(Alphabet alphabet, std::string_view body) {
    switch (alphabet) {
    case Alphabet::Gsm7:
        return decodeGsm7(body);
    case Alphabet::Ucs2: {
        std::u16string units;
        units.reserve(body.size() / 2);
        for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
            const auto unit = static_cast<char16_t>((static_cast<std::uint8_t>(body[i]) << 8) |
                                                    static_cast<std::uint8_t>(body[i + 1]));
            // A NUL would end the text for every reader further on, so it is
            // left out and the characters after it are kept.
            if (unit != 0)
                units.push_back(unit);
        }
        return utf16ToUtf8(units);
    }
    case Alphabet::EightBit: {
        std::string text;
        text.reserve(body.size() * 2);
        for (char c : body) {
            if (c != '\0')
                appendUtf8(text, static_cast<std::uint8_t>(c));
        }
        return text;
    }
    }
    return {};
}

} // namespace Engine
