#include "numbers/LineNumberCollector.h"

#include "mobparse/MobileToken.h"
#include "numbers/NumberBatch.h"

LineNumberCollector::LineNumberCollector(const Mp::MobileToken& token, NumberBatch& batch)
    : token_(token), batch_(batch) {}

void LineNumberCollector::feed(std::string_view text) {
    while (!text.empty()) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) {
            append(text);
            return;
        }
        append(text.substr(0, newline));
        endLine();
        text.remove_prefix(newline + 1);
    }
}

void LineNumberCollector::finish() {
    // A last line without a newline counts like the others.
    if (!line_.empty() || overlong_)
        endLine();
}

void LineNumberCollector::append(std::string_view piece) {
    if (overlong_)
        return;
    lineCharacters_ += characters(piece);
    // One character more than the limit may still be the CR of a CR LF.
    if (lineCharacters_ > kMaxLineLength + 1) {
        overlong_ = true;
        line_.clear();
        return;
    }
    line_.append(piece);
}

void LineNumberCollector::endLine() {
    bool candidate = !overlong_;
    if (candidate && !line_.empty() && line_.back() == '\r') {
        line_.pop_back();
        --lineCharacters_;
    }
    if (candidate && lineCharacters_ > kMaxLineLength)
        candidate = false;
    if (candidate && token_(line_, number_)) {
        batch_.add(std::move(number_));
    } else if (overlong_ || line_.find_first_not_of(" \t\r") != std::string::npos) {
        ++skipped_;
        if (firstSkipped_.size() < kKeptSkipped)
            firstSkipped_.push_back(overlong_ ? std::string("…") : line_);
    }
    number_.clear();
    line_.clear();
    lineCharacters_ = 0;
    overlong_ = false;
}

std::size_t LineNumberCollector::characters(std::string_view piece) const {
    if (bytesAreCharacters_)
        return piece.size();
    std::size_t count = 0;
    for (const char c : piece)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}
