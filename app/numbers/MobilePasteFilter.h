#pragma once

#include <string>
#include <string_view>

namespace Mp {
class MobileToken;
}

// What a paste into the number box becomes: the numbers found in the pasted
// text, one per line, joined with CR LF and nothing after the last.
class MobilePasteFilter {
public:
    static std::string clean(const Mp::MobileToken& token, std::string_view text);
};
