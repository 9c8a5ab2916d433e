#pragma once

#include "corekit/DateTime.h"

#include <string>
#include <string_view>
#include <vector>

namespace Common {

class Utility {
public:
    // The pieces of text between occurrences of separator, in order; one
    // element per piece, empty pieces included ("" gives one empty piece).
    static std::vector<std::string> splite(std::string_view text, std::string_view separator);
    // "YYYY-MM-DD HH:MM:SS"; "" for a null or invalid date.
    static std::string ConvertDateToString(const DateTime& date);
};

} // namespace Common
