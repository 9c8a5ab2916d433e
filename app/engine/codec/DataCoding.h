#pragma once

#include <cstdint>

namespace Engine {

// The alphabet of a message's user data.
enum class Alphabet { Gsm7, EightBit, Ucs2 };

// The alphabet a TP-DCS octet selects (3GPP TS 23.038, clause 4): the general
// and automatic-deletion groups by bits 3-2, the message-waiting groups, the
// data coding/message class group by bit 2; reserved values read as 7-bit.
Alphabet alphabetForCoding(std::uint8_t dcs);

} // namespace Engine
