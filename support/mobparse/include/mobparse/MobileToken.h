#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Mp {

// Recognises mainland China mobile numbers: 11 digits beginning with one of the
// configured prefixes, written plain, with +86 / 86 / 0086 in front, or grouped
// 3-4-4 with single blanks or dashes. Output is always the plain 11 digits.
class MobileToken {
public:
    explicit MobileToken(const std::vector<std::string>& prefixes);

    // True when the line holds exactly one number and otherwise only blanks,
    // quotes or separators (comma, semicolon, tab); output gets the number.
    bool operator()(std::string_view candidate, std::string& output) const;

    // Appends every number found in free text, in order of appearance,
    // duplicates included.
    void exportMobileFromString(std::string_view text, std::vector<std::string>& output) const;

private:
    std::vector<std::string> prefixes_;
};

} // namespace Mp
