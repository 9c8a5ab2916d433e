#pragma once

#include "recstore/DeliveryStore.h"
#include "recstore/SmsDataSerialize.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The delivery side of sending: the parts a modem accepted with their
// references, the reports matched to them, and what a port sent today. Uses
// the database of GlobalEvn; store failures throw CADOException.
class DeliveryOp {
public:
    // Seconds since the epoch; replaceable so tests can move time.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t now();
    // An empty clock restores the system clock.
    static void setClock(Clock clock);

    // Stores a part (sentTime 0: now); returns the message's delivery state,
    // changed when the message was not pending before.
    static DataMag::DeliveryChange recordSentPart(DataMag::SentPart part);
    // Applies a report to the newest matching part sent within the window;
    // nullopt when nothing matches.
    static std::optional<DataMag::DeliveryChange>
    matchReport(int port, int reference, const std::string& mobile, int statusOctet);
    // Pending and trying messages without a final report after the window.
    static std::vector<DataMag::DeliveryChange> expireOverdue();
    // Messages the port sent since local midnight of now().
    static int sentToday(int port);
    // Local midnight at or before the time.
    static std::int64_t localMidnight(std::int64_t time);
};

// Whether a port may claim the next message now, apart from its modem's
// health: its daily limit (setting Comport<n>DailyLimit, 0 none).
class PortEligibility {
public:
    // The limit of the port; 0 when none.
    static int dailyLimit(int port);
    // Empty when the port may claim under its limit (read by dailyLimit);
    // otherwise why not, for the log. sent, when given, gets today's count
    // (0 without a limit).
    static std::string claimBlocker(int port, int limit, int* sent = nullptr);
};

// Automatic retry of failed messages (settings AutoRetryCount, 0 = off, and
// AutoRetryDelaySeconds, default 300).
class RetryScheduler {
public:
    static constexpr int kDefaultDelaySeconds = 300;
    static int retryCount();
    static int delaySeconds();
    // After a failed try of the message on the port: puts it back to waiting
    // after the delay while its tries (SendCount) have not used up the
    // retries. True when it will be retried.
    static bool scheduleRetry(int queueId, int port);
    // The claim's retry condition for a port; othersSending: another port
    // can take messages now, so this one leaves those it failed to it.
    static DataMag::RetryFilter claimFilter(bool othersSending);
};
