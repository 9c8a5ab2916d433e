#pragma once

#include "numbers/NumberCollector.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Mp {
class MobileToken;
}
class NumberBatch;

// Numbers scattered in free text. The text is handed to the recogniser in
// chunks of about chunkSize bytes, each cut where no number can straddle the
// cut, so a large file needs neither the whole text in memory nor one long
// call that cannot be cancelled.
class FreeTextNumberCollector : public NumberCollector {
public:
    static constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

    FreeTextNumberCollector(const Mp::MobileToken& token, NumberBatch& batch,
                            std::size_t chunkSize = kDefaultChunkSize);

    void feed(std::string_view text) override;
    void finish() override;

    // The last position p in text at which cutting text into [0, p) and
    // [p, end) splits no number; 0 when there is none at or after from.
    static std::size_t findCut(std::string_view text, std::size_t from);

private:
    void extract(std::string_view text);

    const Mp::MobileToken& token_;
    NumberBatch& batch_;
    std::size_t chunkSize_;
    std::string buffer_;
    std::size_t searchedUpTo_ = 0; // no cut exists in buffer_ before this
    std::vector<std::string> found_;
};
