#pragma once

#include "numbers/NumberCollector.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Mp {
class MobileToken;
}
class NumberBatch;

// One number per line: every line that the recogniser accepts as a whole is
// one number. A CR LF pair ends a line like a lone LF. A line longer than
// kMaxLineLength characters is not a number, and reading goes on after it.
class LineNumberCollector : public NumberCollector {
public:
    static constexpr std::size_t kMaxLineLength = 1023;

    LineNumberCollector(const Mp::MobileToken& token, NumberBatch& batch);

    // Whether one byte of the text is one character of the file (a file
    // without a mark) or the text is UTF-8 decoded from a marked file.
    void setBytesAreCharacters(bool bytes) { bytesAreCharacters_ = bytes; }

    void feed(std::string_view text) override;
    void finish() override;

    // Lines that held text but no number, and the first kKeptSkipped of them
    // (blank lines are not counted).
    static constexpr std::size_t kKeptSkipped = 10;
    int skippedLines() const { return skipped_; }
    const std::vector<std::string>& firstSkipped() const { return firstSkipped_; }

private:
    void append(std::string_view piece);
    void endLine();
    std::size_t characters(std::string_view piece) const;

    const Mp::MobileToken& token_;
    NumberBatch& batch_;
    bool bytesAreCharacters_ = true;
    std::string line_;
    std::size_t lineCharacters_ = 0;
    bool overlong_ = false;
    std::string number_;
    int skipped_ = 0;
    std::vector<std::string> firstSkipped_;
};
