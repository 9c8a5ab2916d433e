#pragma once

#include "numbers/NumberFileFormat.h"
#include "numbers/NumberFileReader.h"

#include <iosfwd>
#include <stop_token>
#include <string>

namespace Mp {
class MobileToken;
}

// Imports the numbers of one file into the pre-stored list (PrestoreDataOp),
// in batches on one connection each. A path that does not exist, whose
// existence cannot be tested, or that cannot be opened as a file imports
// nothing and is marked unreadable.
class NumberImporter {
public:
    using Progress = NumberFileReader::Progress;
    using Result = NumberFileReader::Result;

    explicit NumberImporter(const Mp::MobileToken& token);

    // With dropping on (the default) numbers already pre-stored, or repeated
    // in the input, are left out and counted in Result::duplicates.
    void setDropKnownNumbers(bool drop) { dropKnown_ = drop; }

    // Safe to run on a worker thread: it touches only the recogniser (read
    // only) and its own store connections.
    Result importFile(const std::string& path, NumberFileFormat format,
                      const Progress& progress = {}, std::stop_token stop = {}) const;
    // The numbers found in typed or pasted text, stored the same way.
    Result importText(const std::string& text, const Progress& progress = {},
                      std::stop_token stop = {}) const;

private:
    Result importStream(std::istream& in, NumberFileFormat format, const std::string& what,
                        const Progress& progress, std::stop_token stop) const;

    const Mp::MobileToken& token_;
    bool dropKnown_ = true;
};
