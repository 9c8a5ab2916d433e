/*
 * Screens destination numbers by form alone, without trimming and without accepting a plus sign.
 */
#include "engine/Destination.h"

#include <algorithm>

namespace Engine {

bool isValidDestination(std::string_view mobile) {
    if (mobile.empty() ||
        !std::all_of(mobile.begin(), mobile.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // "86" alone leaves nothing and is refused; 86 followed by 20 digits passes.
    std::string_view national = mobile;
    if (national.substr(0, 2) == "86")
        national.remove_prefix(2);
    return !national.empty() && national.size() <= kMaxDestinationDigits;
}

} // namespace Engine
