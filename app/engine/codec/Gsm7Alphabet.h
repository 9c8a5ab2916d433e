#pragma once

#include <cstddef>
#include <optional>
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

// UTF-8 text as septet values (one per byte), a character of the extension
// table as ESC and its code; nullopt when a character (or a malformed byte)
// has no septet form.
std::optional<std::string> encodeGsm7(std::string_view utf8);

// Septet values packed least significant bit first behind fillBits zero bits
// (0..6), the form TP-UD takes after a user-data header.
std::string packSeptets(std::string_view septets, unsigned fillBits = 0);

} // namespace Engine
