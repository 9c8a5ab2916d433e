#pragma once

#include <string_view>

namespace Engine {

// The longest national part of a destination, after the country code.
inline constexpr std::size_t kMaxDestinationDigits = 20;

// True when the destination can go to the modem: digits only, and 1 to 20
// digits once a leading country code 86 is set aside.
bool isValidDestination(std::string_view mobile);

} // namespace Engine
