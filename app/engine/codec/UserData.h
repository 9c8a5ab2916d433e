#pragma once

#include "engine/codec/DataCoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// The concatenation element of a user-data header (3GPP TS 23.040, 9.2.3.24.1
// and .8): reference as upper-case hex (two digits for the 8-bit element,
// four for the 16-bit one), part count, part number.
struct ConcatHeader {
    std::string reference;
    int count = 0;
    int number = 0;
};

// The user data of one PDU after its header. body holds octets for 8-bit and
// UCS-2 data and one septet value per byte for 7-bit data, so the bodies of
// the parts of one message can be joined as they are.
struct UserData {
    Alphabet alphabet = Alphabet::Gsm7;
    std::string body;
    std::optional<ConcatHeader> concat;
};

// Splits TP-UD into header and body. length is TP-UDL (septets for 7-bit
// data, octets otherwise); hasHeader is TP-UDHI. nullopt when the octets are
// fewer than the length needs or the header runs past its end.
std::optional<UserData> parseUserData(std::string_view octets, std::uint8_t length,
                                      Alphabet alphabet, bool hasHeader);

// The text of a body: 7-bit through the GSM alphabet; UCS-2 big-endian up to
// the first unit 0000; 8-bit one character per octet (code 0 to 255).
std::string decodeBodyText(Alphabet alphabet, std::string_view body);

} // namespace Engine
