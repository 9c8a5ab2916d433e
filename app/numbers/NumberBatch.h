#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Gathers the numbers an import finds and hands them to the store in batches,
// so a large file costs one store call per batch, not one per number.
class NumberBatch {
public:
    // The sink may take the strings out of the vector it is given.
    using Sink = std::function<void(std::vector<std::string>& numbers)>;

    NumberBatch(std::size_t capacity, Sink sink);

    void add(std::string number);
    // Hands on what has gathered so far.
    void flush();
    // Numbers added since construction, flushed or not.
    int count() const { return count_; }

private:
    std::size_t capacity_;
    Sink sink_;
    std::vector<std::string> pending_;
    int count_ = 0;
};
