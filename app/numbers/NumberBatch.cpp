#include "numbers/NumberBatch.h"

#include <utility>

NumberBatch::NumberBatch(std::size_t capacity, Sink sink)
    : capacity_(capacity == 0 ? 1 : capacity), sink_(std::move(sink)) {
    pending_.reserve(capacity_);
}

void NumberBatch::add(std::string number) {
    pending_.push_back(std::move(number));
    ++count_;
    if (pending_.size() >= capacity_)
        flush();
}

void NumberBatch::flush() {
    if (pending_.empty())
        return;
    if (sink_)
        sink_(pending_);
    pending_.clear();
}
