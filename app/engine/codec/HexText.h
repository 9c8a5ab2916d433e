#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// The octets of a hex text (either case); nullopt for an odd length or a
// character that is not a hex digit.
std::optional<std::string> hexToOctets(std::string_view hex);
// Appends one octet as two hex digits.
void appendHexOctet(std::string& out, std::uint8_t value, bool upperCase = true);
// The value of one hex digit, -1 for any other character.
int hexDigitValue(char c);

} // namespace Engine
