#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

// The first count septets packed in octets (3GPP TS 23.038, 6.1.2.1.1: least
// significant bits first), one septet value per byte. Stops early when the
// octets hold fewer septets.
std::string unpackSeptets(std::string_view octets, std::size_t count);

// Septet values (one per byte) in the GSM 7-bit default alphabet with its
// extension table, as UTF-8.
std::string decodeGsm7(std::string_view septets);

} // namespace Engine
