#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
    static constexpr std::size_t kDigits = 11;

    // A digit trie of the prefixes: a number matches when its walk reaches
    // the end of any prefix within its 11 digits.
    struct Node {
        std::array<std::int32_t, 10> next{};
        bool terminal = false;
    };

    void addPrefix(std::string_view prefix);
    bool hasPrefix(const char* digits) const;
    // The number written from pos on, in any accepted form: returns the end of
    // the written form and copies its 11 digits to number, or returns 0.
    std::size_t matchAt(std::string_view text, std::size_t pos, char* number) const;
    // The national part alone: 11 digits in a row, or grouped 3-4-4.
    std::size_t matchNational(std::string_view text, std::size_t pos, char* number) const;

    std::vector<Node> trie_;
};

} // namespace Mp
