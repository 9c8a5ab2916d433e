#pragma once

#include "corekit/DateTime.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace Engine {

// One reply waiting to go to the reply-collection service: the fields of its
// form (the URL and key are read when it is sent), how often it was tried,
// when it is tried next and what the last attempt said.
struct OutboxEntry {
    long long id = 0;
    int port = 0;
    std::string sender;
    std::string text;
    Common::DateTime receiveTime;
    std::string portMobileNo;
    std::string portUserId;
    int attempts = 0;
};

// The outbox table ReplyUploadOutbox: replies stay there until the service
// has answered 2xx (the row goes) or a 4xx that retrying cannot change (the
// row is kept as failed, with the answer).
namespace ReplyOutbox {
inline constexpr int kPending = 0;
inline constexpr int kFailed = 1;

// Queues one reply; false (logged) when the database refused it.
bool enqueue(const OutboxEntry& entry);
} // namespace ReplyOutbox

// The one thread of a program that sends the outbox: the oldest due replies
// first, a failed one again after a pause that doubles from firstRetryMs up
// to maxRetryMs. A stop cuts a running upload short; the reply stays queued.
class ReplyUploader {
public:
    struct Timings {
        long long firstRetryMs = 30000;
        long long maxRetryMs = 3600000;
        long requestTimeoutMs = 30000;
    };

    explicit ReplyUploader(Timings timings);
    ~ReplyUploader();
    ReplyUploader(const ReplyUploader&) = delete;
    ReplyUploader& operator=(const ReplyUploader&) = delete;

    // Look at the outbox now (a reply was queued).
    void wake();
    // Ends the thread; an upload in progress is abandoned at once.
    void stop();

    // The pause before the next attempt after `attempts` failed ones.
    static long long retryDelayMs(int attempts, const Timings& timings);

private:
    void run();
    // Sends what is due; returns when the next reply falls due (ms since epoch), or 0.
    long long sendDue();
    bool sendOne(const OutboxEntry& entry);

    Timings timings_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
    std::thread thread_;
};

} // namespace Engine
