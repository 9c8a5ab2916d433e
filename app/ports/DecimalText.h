#pragma once

#include <string>
#include <string_view>

// Integers as the dialogs show and read them: decimal text, read the way a
// stream extracts an int.
class DecimalText {
public:
    // Leading white space is skipped, an optional sign and the digits that
    // follow are taken, the rest is ignored; text that does not begin with a
    // number gives 0. A value beyond the range of int is clamped to it.
    static int toInt(std::string_view text);
    static std::string fromInt(int value) { return std::to_string(value); }
};
