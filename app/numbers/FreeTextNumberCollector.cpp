#include "numbers/FreeTextNumberCollector.h"

#include "mobparse/MobileToken.h"
#include "numbers/NumberBatch.h"

namespace {

// A number is digits, a leading '+' and single separators between groups,
// so four neighbouring characters that are none of these end any number and
// keep the one character the recogniser may look at on either side of it.
bool neutral(char c) {
    return !(c >= '0' && c <= '9') && c != '+';
}

// The recogniser reads the full-width digits and plus (EF BC 90..99, EF BC 8B)
// as digits: no byte of theirs is neutral.
bool inWideDigit(std::string_view text, std::size_t p) {
    for (std::size_t back = 0; back < 3 && back <= p; ++back) {
        const std::size_t i = p - back;
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xEF &&
            static_cast<unsigned char>(text[i + 1]) == 0xBC) {
            const auto last = static_cast<unsigned char>(text[i + 2]);
            if ((last >= 0x90 && last <= 0x99) || last == 0x8B)
                return true;
        }
    }
    return false;
}

bool neutralAt(std::string_view text, std::size_t p) {
    return neutral(text[p]) && !inWideDigit(text, p);
}

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

FreeTextNumberCollector::FreeTextNumberCollector(const Mp::MobileToken& token, NumberBatch& batch,
                                                 std::size_t chunkSize)
    : token_(token), batch_(batch), chunkSize_(chunkSize == 0 ? 1 : chunkSize) {}

std::size_t FreeTextNumberCollector::findCut(std::string_view text, std::size_t from) {
    // Cut at p needs text[p-2], text[p-1], text[p], text[p+1] neutral, and p
    // not inside a UTF-8 sequence.
    if (text.size() < 4)
        return 0;
    const std::size_t lowest = from < 2 ? 2 : from;
    for (std::size_t p = text.size() - 2; p >= lowest; --p) {
        if (neutralAt(text, p - 2) && neutralAt(text, p - 1) && neutralAt(text, p) &&
            neutralAt(text, p + 1) && !continuationByte(text[p]))
            return p;
    }
    return 0;
}

void FreeTextNumberCollector::feed(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() < chunkSize_)
        return;
    // Only the part that was not searched before can hold a new cut; the
    // last characters searched are searched again, they had no right side.
    const std::size_t from = searchedUpTo_ > 3 ? searchedUpTo_ - 3 : 0;
    const std::size_t cut = findCut(buffer_, from);
    if (cut == 0) {
        searchedUpTo_ = buffer_.size();
        return;
    }
    extract(std::string_view(buffer_).substr(0, cut));
    buffer_.erase(0, cut);
    searchedUpTo_ = 0;
}

void FreeTextNumberCollector::finish() {
    if (!buffer_.empty())
        extract(buffer_);
    buffer_.clear();
    searchedUpTo_ = 0;
}

void FreeTextNumberCollector::extract(std::string_view text) {
    found_.clear();
    token_.exportMobileFromString(text, found_);
    for (auto& number : found_)
        batch_.add(std::move(number));
    found_.clear();
}
