#include "mobparse/MobileToken.h"

#include <cstring>

namespace Mp {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isGroupSeparator(char c) {
    return c == ' ' || c == '-';
}

// What may surround the one number of an import line (quoted CSV cells, CR LF).
bool isLineFiller(char c) {
    return c == ' ' || c == '"' || c == '\'' || c == '\r' || c == '\n' || c == ',' || c == ';' ||
           c == '\t';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::size_t digitRun(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - pos;
}

bool startsWith(std::string_view text, std::size_t pos, std::string_view head) {
    return text.substr(pos, head.size()) == head;
}

// Chinese input methods write numbers in full-width forms: U+FF10..U+FF19
// (０-９), U+FF0B (＋) and U+FF0D (－) are EF BC 90..99, 8B and 8D in UTF-8,
// U+3000 (the ideographic space) is E3 80 80. They are read as their ASCII
// forms.
char asciiOfWide(std::string_view text, std::size_t pos) {
    if (pos + 3 > text.size())
        return 0;
    const auto b0 = static_cast<unsigned char>(text[pos]);
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    const auto b2 = static_cast<unsigned char>(text[pos + 2]);
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80)
        return ' ';
    if (b0 != 0xEF || b1 != 0xBC)
        return 0;
    if (b2 >= 0x90 && b2 <= 0x99)
        return static_cast<char>('0' + (b2 - 0x90));
    if (b2 == 0x8B)
        return '+';
    if (b2 == 0x8D)
        return '-';
    return 0;
}

bool mayHoldWideForms(std::string_view text) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if ((lead == 0xEF || lead == 0xE3) && asciiOfWide(text, i) != 0)
            return true;
    }
    return false;
}

std::string foldWideForms(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const char c = asciiOfWide(text, i)) {
            folded.push_back(c);
            i += 3;
        } else {
            folded.push_back(text[i]);
            ++i;
        }
    }
    return folded;
}

} // namespace

MobileToken::MobileToken(const std::vector<std::string>& prefixes) : trie_(1) {
    for (const std::string& prefix : prefixes)
        addPrefix(prefix);
}

void MobileToken::addPrefix(std::string_view prefix) {
    while (!prefix.empty() && isBlank(prefix.front()))
        prefix.remove_prefix(1);
    while (!prefix.empty() && isBlank(prefix.back()))
        prefix.remove_suffix(1);
    // An empty prefix would make every 11 digits a number; one that is not
    // all digits or longer than a number can never match.
    if (prefix.empty() || prefix.size() > kDigits)
        return;
    for (char c : prefix) {
        if (!isDigit(c))
            return;
    }
    std::size_t node = 0;
    for (char c : prefix) {
        const int digit = c - '0';
        if (trie_[node].next[digit] == 0) {
            trie_[node].next[digit] = static_cast<std::int32_t>(trie_.size());
            trie_.emplace_back();
        }
        node = static_cast<std::size_t>(trie_[node].next[digit]);
    }
    trie_[node].terminal = true;
}

bool MobileToken::hasPrefix(const char* digits) const {
    std::size_t node = 0;
    for (std::size_t i = 0; i < kDigits; ++i) {
        const std::int32_t next = trie_[node].next[digits[i] - '0'];
        if (next == 0)
            return false;
        node = static_cast<std::size_t>(next);
        if (trie_[node].terminal)
            return true;
    }
    return false;
}

std::size_t MobileToken::matchNational(std::string_view text, std::size_t pos, char* number) const {
    const std::size_t run = digitRun(text, pos);
    if (run == kDigits) {
        std::memcpy(number, text.data() + pos, kDigits);
        return hasPrefix(number) ? pos + kDigits : 0;
    }
    // 3-4-4 with one blank or dash between the groups: "138 0013 8000".
    if (run != 3 || pos + 13 > text.size() || !isGroupSeparator(text[pos + 3]) ||
        digitRun(text, pos + 4) != 4 || !isGroupSeparator(text[pos + 8]) ||
        digitRun(text, pos + 9) != 4)
        return 0;
    std::memcpy(number, text.data() + pos, 3);
    std::memcpy(number + 3, text.data() + pos + 4, 4);
    std::memcpy(number + 7, text.data() + pos + 9, 4);
    return hasPrefix(number) ? pos + 13 : 0;
}

std::size_t MobileToken::matchAt(std::string_view text, std::size_t pos, char* number) const {
    // A '+' announces a country code, and the only one taken is 86.
    const bool plus = text[pos] == '+';
    if (plus)
        ++pos;
    const std::size_t run = digitRun(text, pos);
    const bool code86 = startsWith(text, pos, "86");
    const bool code0086 = !plus && startsWith(text, pos, "0086");

    // The country code written together with the number: 8613800138000.
    if (code86 && run == 2 + kDigits)
        return matchNational(text, pos + 2, number);
    if (code0086 && run == 4 + kDigits)
        return matchNational(text, pos + 4, number);
    // The country code apart: "+86 138 0013 8000", "0086-13800138000".
    if ((code86 && run == 2) || (code0086 && run == 4)) {
        std::size_t national = pos + run;
        if (national < text.size() && isGroupSeparator(text[national]))
            ++national;
        return matchNational(text, national, number);
    }
    if (plus)
        return 0;
    // Any other run is a number only when it is the national part itself; a
    // longer run of digits is never cut into numbers.
    return matchNational(text, pos, number);
}

bool MobileToken::operator()(std::string_view candidate, std::string& output) const {
    std::string folded;
    if (mayHoldWideForms(candidate)) {
        folded = foldWideForms(candidate);
        candidate = folded;
    }
    std::size_t begin = 0;
    std::size_t end = candidate.size();
    while (begin < end && isLineFiller(candidate[begin]))
        ++begin;
    while (end > begin && isLineFiller(candidate[end - 1]))
        --end;
    if (begin == end)
        return false;
    const std::string_view core = candidate.substr(begin, end - begin);
    if (!isDigit(core.front()) && core.front() != '+')
        return false;
    char number[kDigits];
    if (matchAt(core, 0, number) != core.size())
        return false;
    output.assign(number, kDigits);
    return true;
}

void MobileToken::exportMobileFromString(std::string_view text,
                                         std::vector<std::string>& output) const {
    std::string folded;
    if (mayHoldWideForms(text)) {
        folded = foldWideForms(text);
        text = folded;
    }
    char number[kDigits];
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        const bool start =
            isDigit(c) || (c == '+' && pos + 1 < text.size() && isDigit(text[pos + 1]));
        if (!start) {
            ++pos;
            continue;
        }
        if (const std::size_t end = matchAt(text, pos, number)) {
            output.emplace_back(number, kDigits);
            pos = end;
            continue;
        }
        // Skip the whole run: its digits never start a number of their own.
        if (c == '+')
            ++pos;
        pos += digitRun(text, pos);
    }
}

} // namespace Mp
