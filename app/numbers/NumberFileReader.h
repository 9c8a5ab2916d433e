#pragma once

#include "numbers/NumberFileFormat.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <stop_token>
#include <string>
#include <vector>

namespace Mp {
class MobileToken;
}

// Reads the numbers of an import file from a byte stream: decodes it by its
// byte-order mark (NumberTextDecoder), finds the numbers in the chosen format
// and hands them on in batches. Progress and cancelling are checked once per
// block read.
class NumberFileReader {
public:
    using BatchSink = std::function<void(std::vector<std::string>& numbers)>;
    // Numbers found so far.
    using Progress = std::function<void(int numbers)>;

    struct Result {
        int count = 0;                         // numbers found and handed on
        bool cancelled = false;                // stopped before the end of the stream
        bool failed = false;                   // reading (or storing) failed before the end
        bool unreadable = false;               // the file could not be opened: nothing read
        int skipped = 0;                       // one number a line: lines of text without a number
        std::vector<std::string> firstSkipped; // the first of them
        int duplicates = 0;                    // of count, numbers left out as already pre-stored
    };

    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kBatchSize = 10000;

    NumberFileReader(const Mp::MobileToken& token, NumberFileFormat format);

    void setBatchSize(std::size_t size) { batchSize_ = size; }
    void setChunkSize(std::size_t size) { chunkSize_ = size; }

    // Numbers found before a cancel or a read error are handed on as well.
    Result read(std::istream& in, const BatchSink& sink, const Progress& progress = {},
                std::stop_token stop = {}) const;

private:
    const Mp::MobileToken& token_;
    NumberFileFormat format_;
    std::size_t batchSize_ = kBatchSize;
    std::size_t chunkSize_ = 0; // free text: 0 keeps the collector's default
};
