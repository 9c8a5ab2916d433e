#pragma once

#include <string>
#include <string_view>

namespace Common {

// UTF-8 to UTF-16. Each byte of a malformed sequence becomes U+FFFD, so the
// unit count of any text is well defined.
std::u16string utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8. A surrogate without its partner becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);
// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

} // namespace Common
