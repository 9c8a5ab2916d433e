#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace Engine {

// The references of concatenated messages, per port and database, handed out
// from memory. The setting "Comport%dMsgID" holds the reference to start from
// after a restart; it is written once per kReserved references, always ahead
// of the ones handed out, so a crash skips at most kReserved references but
// never hands out one again that went out shortly before.
class ConcatReferences {
public:
    static constexpr int kReserved = 32;

    static ConcatReferences& instance();

    // The next reference (1..255) of the port; 1 when there is no setting store.
    int next(int port);
    // Forgets what is held in memory, as a restart does.
    void forget();

private:
    struct Counter {
        int next = 1;
        int reserved = 0; // references left before the setting must move on
    };

    std::mutex mutex_;
    std::map<std::pair<std::string, int>, Counter> counters_;
};

} // namespace Engine
