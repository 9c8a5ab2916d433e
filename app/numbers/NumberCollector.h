#pragma once

#include <string_view>

// Finds the numbers in the decoded text of an import file, fed block by block.
class NumberCollector {
public:
    virtual ~NumberCollector() = default;
    // The next piece of text; pieces split lines and words anywhere.
    virtual void feed(std::string_view text) = 0;
    // The text has ended: whatever is still held is examined.
    virtual void finish() = 0;
};
