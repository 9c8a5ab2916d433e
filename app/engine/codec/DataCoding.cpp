#include "engine/codec/DataCoding.h"

namespace Engine {

Alphabet alphabetForCoding(std::uint8_t dcs) {
    const unsigned group = dcs >> 4;
    if (group <= 0x7) {
        // 00xx and 01xx: general data coding, with or without automatic deletion.
        switch ((dcs >> 2) & 0x3) {
        case 1:
            return Alphabet::EightBit;
        case 2:
            return Alphabet::Ucs2;
        default:
            return Alphabet::Gsm7; // 00 default alphabet, 11 reserved
        }
    }
    if (group == 0xE)
        return Alphabet::Ucs2; // message waiting indication, store, UCS-2
    if (group == 0xF)
        return (dcs & 0x04) ? Alphabet::EightBit : Alphabet::Gsm7;
    return Alphabet::Gsm7; // 1000-1011 reserved, 1100/1101 message waiting
}

} // namespace Engine
