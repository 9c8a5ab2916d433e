#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Api {

// One row of the outgoing queue as the API shows it.
struct QueueRow {
    long long id = 0;
    std::string mobile;
    std::string message;
    int dataType = 0;
    int comPort = 0;
    int sendCount = 0;
    std::string queuedAt;
    std::string sentAt;
    // The port that holds the row between claim and final answer; absent or 0
    // when the row is not in flight (or the queue has no such column).
    std::optional<int> claimPort;
    // The delivery state once the queue records one; absent shows as null.
    std::optional<std::string> delivery;
};

// The state a client sees for a queue row: "sending" while a port holds it,
// otherwise its DataType as waiting (0), stopped (1), failed (2), sent (3).
// An unknown DataType reads as "failed" so it is never taken for waiting.
std::string_view messageState(const QueueRow& row);

// The DataType a state name selects; -1 for "sending" (no DataType of its
// own), -2 for a name that is no state.
int dataTypeOfState(std::string_view state);

} // namespace Api
