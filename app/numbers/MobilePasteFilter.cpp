#include "numbers/MobilePasteFilter.h"

#include "mobparse/MobileToken.h"

#include <vector>

std::string MobilePasteFilter::clean(const Mp::MobileToken& token, std::string_view text) {
    std::vector<std::string> numbers;
    token.exportMobileFromString(text, numbers);
    std::string joined;
    joined.reserve(numbers.size() * 13);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            joined += "\r\n";
        joined += numbers[i];
    }
    return joined;
}
