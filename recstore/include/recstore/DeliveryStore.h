#pragma once

#include "recstore/DataSerialize.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DataMag {

class CADODatabase;

// SmsQueueData.Delivery: NULL while a message has not been sent.
enum DeliveryState : int {
    DeliveryPending = 0,   // sent, no final report yet
    DeliveryDelivered = 1, // every part reported delivered
    DeliveryFailed = 2,    // a part reported failed; DeliveryCode holds its TP-Status
    DeliveryTrying = 3,    // a part reported "still trying"
    DeliveryExpired = 4,   // no final report within the matching window
};

// How long a sent part waits for its report: a report matches the newest
// part of its port, reference and number sent within this time.
inline constexpr std::int64_t kDeliveryWindowSeconds = 72 * 3600;

// One part of a message the modem accepted, with the reference it gave it.
struct SentPart {
    int queueId = 0;
    int partNumber = 1;
    int partCount = 1;
    int port = 0;
    int reference = 0;
    std::string mobile;        // as the status report names it
    std::int64_t sentTime = 0; // seconds since the epoch
};

// A message's delivery state after a report or an expiry.
struct DeliveryChange {
    int queueId = 0;
    int state = DeliveryPending;
    int code = 0;         // the failing TP-Status when state is DeliveryFailed
    bool changed = false; // false when the report left the state as it was
};

// Store of the sent parts and of the delivery state of queue rows.
class DeliveryStore : public DataSerialize {
public:
    void addSentPart(const SentPart& part);
    // Matches a report to the newest part with the same port, reference and
    // number sent after windowStart; nullopt when none does.
    std::optional<DeliveryChange> applyReport(int port, int reference, const std::string& mobile,
                                              int statusOctet, std::int64_t windowStart);
    // Messages still pending or trying whose last part went out before
    // sentBefore become expired; returns them.
    std::vector<DeliveryChange> expire(std::int64_t sentBefore);
    // Messages the port sent from since on.
    int messagesSentSince(int port, std::int64_t since);
    // A failed row goes back to waiting, to be claimed from retryAt on and
    // not by port while another can send, if it has had fewer than maxTries
    // tries (SendCount). True when it was put back.
    bool scheduleRetry(int queueId, int port, int maxTries, std::int64_t retryAt);
    // The delivery state of a queue row; nullopt when it has none.
    std::optional<DeliveryChange> state(int queueId);
    // Writes accepted parts of one message and its state from them on the
    // connection given, inside a write under way there (the message's
    // outcome); the change against the state before. No parts: no change.
    static DeliveryChange addSentParts(CADODatabase& database, const std::vector<SentPart>& parts);

private:
    // Works on the connection given, so it can run inside a grouped write.
    static DeliveryChange recompute(CADODatabase& database, int queueId);
    static std::optional<DeliveryChange> stateOn(CADODatabase& database, int queueId);
};

} // namespace DataMag
