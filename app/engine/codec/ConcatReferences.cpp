#include "engine/codec/ConcatReferences.h"

#include "corekit/Log.h"
#include "facade/SystemSettingOp.h"
#include "recstore/CADOException.h"

#include <algorithm>

namespace Engine {

namespace {

constexpr int kLargest = 255;

// 1..255, counting on past 255 from 1 again.
int wrapped(long long value) {
    return static_cast<int>((value - 1) % kLargest) + 1;
}

// The stored start reference read as the program reads numbers everywhere
// (leading blanks, a sign, digits up to the first other character); anything
// outside 1..255 starts at 1.
int storedStart(const std::string& stored) {
    std::size_t pos = 0;
    while (pos < stored.size() && (stored[pos] == ' ' || stored[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < stored.size() && (stored[pos] == '-' || stored[pos] == '+'))
        negative = stored[pos++] == '-';
    long long value = 0;
    for (; pos < stored.size() && stored[pos] >= '0' && stored[pos] <= '9'; ++pos)
        value = std::min<long long>(value * 10 + (stored[pos] - '0'), 1000);
    if (negative || value < 1 || value > kLargest)
        return 1;
    return static_cast<int>(value);
}

} // namespace

ConcatReferences& ConcatReferences::instance() {
    static ConcatReferences references;
    return references;
}

void ConcatReferences::forget() {
    std::lock_guard lock(mutex_);
    counters_.clear();
}

int ConcatReferences::next(int port) {
    const std::string name = "Comport" + std::to_string(port) + "MsgID";
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (settings == nullptr) {
        Common::logMessage("no setting store for " + name + "; reference 1 used",
                           Common::LogLevelWarning);
        return 1;
    }
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(settings->databasePath(), port);
    auto it = counters_.find(key);
    try {
        if (it == counters_.end()) {
            const int start = storedStart(settings->getItemValue(name));
            it = counters_.emplace(key, Counter{start, 0}).first;
        }
        Counter& counter = it->second;
        if (counter.reserved == 0) {
            settings->setItemValue(name, std::to_string(wrapped(counter.next + kReserved)));
            counter.reserved = kReserved;
        }
        const int reference = counter.next;
        counter.next = wrapped(counter.next + 1);
        --counter.reserved;
        return reference;
    } catch (const DataMag::CADOException& e) {
        // The codec does not throw: the message still goes out. Without a
        // reservation the counter tries the setting again next time.
        Common::logMessage("reference counter " + name + " not updated: " + e.getDescription(),
                           Common::LogLevelError);
        if (it == counters_.end())
            return 1;
        const int reference = it->second.next;
        it->second.next = wrapped(reference + 1);
        return reference;
    }
}

} // namespace Engine
