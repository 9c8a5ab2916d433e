/*
 * Keeps received replies in a database table until the collection service has taken them, so a
 * reply outlives a failed upload or a restart. enqueue writes one pending row on the calling
 * thread; the uploader's own thread loops in run, where sendDue picks the due rows and sendOne
 * posts each and then deletes or reschedules it. The two sides share nothing but the table, and
 * wake merely shortens the uploader's sleep. woken_ is guarded by mutex_, while stopping_ is
 * atomic because a running upload is given its address as abort flag.
 */
#include "engine/ReplyOutbox.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "engine/CWebAccess.h"
#include "engine/ReplyUpload.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/DataSerialize.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Engine {

namespace {

// Upper limit of rows loaded per pass. When more are due, sendDue ends with a due time already
// past, so run starts the next pass without sleeping.
constexpr int kBatch = 20;
// The thread looks at the outbox at least this often, for rows another
// program queued.
constexpr long long kLongestSleepMs = 60000;

// Wall-clock time, because NextTry is stored in the table and compared again after a restart; a
// steady clock's values would mean nothing there.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A connection to the program's database, or null (logged).
std::unique_ptr<DataMag::CADODatabase> openDatabase() {
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    if (!environment)
        return nullptr;
    auto db = std::make_unique<DataMag::CADODatabase>();
    try {
        db->open(DataMag::buildConnectionString(environment->getDatabasePath(),
                                                environment->getDatabasePassword()));
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("reply outbox cannot be opened: " + e.getDescription(),
                           Common::LogLevelError);
        return nullptr;
    }
    return db;
}

// Status codes a retry cannot change; 408 and 429 ask for one.
bool isPermanent(int result) {
    // For example 404 gives true, while 429, 503 and the 0 left by an attempt without a URL give
    // false, so those rows stay pending.
    return result >= 400 && result < 500 && result != 408 && result != 429;
}

// The calling thread's own connection for queueing, kept open: a link queues
// one reply per received message and should not pay an open each time.
DataMag::CADODatabase* queueingConnection() {
    thread_local std::unique_ptr<DataMag::CADODatabase> db;
    thread_local std::string openedOn;
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    if (!environment)
        return nullptr;
    // Opens on a thread's first call, again after a failed open (db is null then) and when the
    // program has moved to another database path.
    if (!db || openedOn != environment->getDatabasePath()) {
        db = openDatabase();
        openedOn = db ? environment->getDatabasePath() : std::string();
    }
    return db.get();
}

} // namespace

// Runs on the caller's thread and does not wake the uploader; the caller does that after true.
// After false the reply is in no table and only the log tells of it.
bool ReplyOutbox::enqueue(const OutboxEntry& entry) {
    DataMag::CADODatabase* db = queueingConnection();
    if (db) {
        try {
            // Attempts 0 and NextTry now make the row due at once. The texts are bound as
            // parameters, so quotes in a message cannot break the statement. An invalid receive
            // time is stored as "", which sendDue turns back into an invalid one.
            db->execute("INSERT INTO ReplyUploadOutbox (Port, Sender, Message, ReceiveTime, "
                        "MobileNo, UserID, Attempts, NextTry, State) "
                        "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)",
                        {std::int64_t{entry.port}, entry.sender, entry.text,
                         entry.receiveTime.isValid() ? entry.receiveTime.toString() : std::string(),
                         entry.portMobileNo, entry.portUserId, std::int64_t{nowMs()},
                         std::int64_t{kPending}});
            return true;
        } catch (const DataMag::CADOException& e) {
            Common::logMessage("upload of the reply from \"" + entry.sender + "\" on comport" +
                                   std::to_string(entry.port) +
                                   " not queued: " + e.getDescription(),
                               Common::LogLevelError);
            return false;
        }
    }
    Common::logMessage("upload of the reply from \"" + entry.sender + "\" on comport" +
                           std::to_string(entry.port) + " not queued: no database",
                       Common::LogLevelError);
    return false;
}

ReplyUploader::ReplyUploader(Timings timings) : timings_(timings) {
    // Started in the body, not in the initializer list, so every member that run uses exists
    // before the thread does.
    thread_ = std::thread([this] { run(); });
}

ReplyUploader::~ReplyUploader() {
    stop();
}

void ReplyUploader::wake() {
    {
        std::lock_guard lock(mutex_);
        // The flag outlasts the notification: a wake that comes while sendDue is busy is found by
        // the next wait, which then returns at once.
        woken_ = true;
    }
    changed_.notify_all();
}

void ReplyUploader::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex although it is atomic: otherwise the store and the notify could fall
        // between the waiting thread's test and its sleep, and the stop would wait out the whole
        // sleep.
        stopping_.store(true);
    }
    changed_.notify_all();
    // A second call, such as the destructor's after an explicit stop, finds nothing to join.
    if (thread_.joinable())
        thread_.join();
}

// With the default timings, 1 failed attempt gives 30000 ms, 3 give 120000, and 8 would give
// 3840000, which is cut to 3600000. The loop ends once the maximum is reached, so a large attempt
// count cannot overflow the delay.
long long ReplyUploader::retryDelayMs(int attempts, const Timings& timings) {
    long long delay = timings.firstRetryMs;
    for (int i = 1; i < attempts && delay < timings.maxRetryMs; ++i)
        delay *= 2;
    return std::min(delay, timings.maxRetryMs);
}

void ReplyUploader::run() {
    while (!stopping_.load()) {
        const long long nextDue = sendDue();
        std::unique_lock lock(mutex_);
        // A due time already past gives 0 and one far ahead is cut to a minute. 0 from sendDue
        // means nothing is pending, and the thread sleeps the full minute.
        const long long sleepMs =
            nextDue > 0 ? std::clamp(nextDue - nowMs(), 0LL, kLongestSleepMs) : kLongestSleepMs;
        changed_.wait_for(lock, std::chrono::milliseconds(sleepMs),
                          [this] { return woken_ || stopping_.load(); });
        // Cleared under the lock before the next pass reads the table, so a row queued before this
        // point is seen by that pass and a later wake sets the flag anew.
        woken_ = false;
    }
}

// Reads the due rows into memory first and sends them afterwards, so no query stays open during
// slow uploads. When the database fails it returns a time firstRetryMs ahead, which keeps run from
// spinning on the error.
long long ReplyUploader::sendDue() {
    std::unique_ptr<DataMag::CADODatabase> db = openDatabase();
    if (!db)
        return nowMs() + timings_.firstRetryMs;
    std::vector<OutboxEntry> due;
    long long nextDue = 0;
    try {
        DataMag::CADORecordset rows(*db);
        rows.open("SELECT ID, Port, Sender, Message, ReceiveTime, MobileNo, UserID, Attempts, "
                  "NextTry FROM ReplyUploadOutbox WHERE State = ? ORDER BY NextTry, ID LIMIT ?",
                  {std::int64_t{ReplyOutbox::kPending}, std::int64_t{kBatch}});
        const long long now = nowMs();
        for (; !rows.atEnd(); rows.moveNext()) {
            std::string nextTryText, idText;
            rows.getText("NextTry", nextTryText);
            rows.getText("ID", idText);
            const long long nextTry = std::atoll(nextTryText.c_str());
            // Rows come sorted by NextTry, so the first one not yet due is the earliest of those
            // waiting.
            if (nextTry > now) {
                if (nextDue == 0)
                    nextDue = nextTry;
                continue;
            }
            OutboxEntry entry;
            entry.id = std::atoll(idText.c_str());
            rows.getLong("Port", entry.port);
            rows.getText("Sender", entry.sender);
            rows.getText("Message", entry.text);
            std::string timeText;
            rows.getText("ReceiveTime", timeText);
            entry.receiveTime =
                Common::DateTime::fromString(timeText).value_or(Common::DateTime::invalid());
            rows.getText("MobileNo", entry.portMobileNo);
            rows.getText("UserID", entry.portUserId);
            rows.getLong("Attempts", entry.attempts);
            due.push_back(std::move(entry));
        }
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("reply outbox cannot be read: " + e.getDescription(),
                           Common::LogLevelError);
        return nowMs() + timings_.firstRetryMs;
    }
    for (const OutboxEntry& entry : due) {
        // Rows not reached are left untouched and still pending; run ends its loop, so the 0 is
        // not used as a time.
        if (stopping_.load())
            return 0;
        sendOne(entry);
    }
    if (due.empty())
        return nextDue;
    // The attempts just made moved their rows; the earliest one decides.
    try {
        DataMag::CADORecordset next(*db);
        next.open("SELECT MIN(NextTry) AS Due FROM ReplyUploadOutbox WHERE State = ?",
                  {std::int64_t{ReplyOutbox::kPending}});
        std::string dueText;
        // This may lie in the past, when the batch was full or a reply was queued meanwhile; run
        // then goes round again immediately.
        if (!next.atEnd() && next.getText("Due", dueText))
            return std::atoll(dueText.c_str());
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("reply outbox cannot be read: " + e.getDescription(),
                           Common::LogLevelError);
    }
    return nowMs() + timings_.firstRetryMs;
}

// Makes one attempt and records its result in the row. Without a URL nothing is posted, but the
// attempt still counts and the row is put off like any other failure.
bool ReplyUploader::sendOne(const OutboxEntry& entry) {
    const std::string url = replyUploadSetting(kReplyUploadUrlSetting);
    std::string outcome;
    int result = 0;
    std::string response;
    if (url.empty()) {
        outcome = "no upload URL set";
    } else {
        const std::string body =
            buildReplyForm(replyUploadSetting(kReplyUploadKeySetting), entry.sender,
                           entry.portMobileNo, entry.portUserId, entry.receiveTime, entry.text);
        CWebAccess web;
        web.setRequestTimeoutMs(timings_.requestTimeoutMs);
        web.setAbortFlag(&stopping_);
        result = web.postForm(url, body, response, 80);
    }
    const bool accepted = result == 1 || (result >= 200 && result < 300);
    // Opened after the upload, so no connection is held while the service is answering.
    std::unique_ptr<DataMag::CADODatabase> db = openDatabase();
    if (!db)
        return accepted;
    try {
        // Tested before the stop flag: a reply the service has accepted is deleted even during a
        // stop, or it would be sent again after the next start.
        if (accepted) {
            db->execute("DELETE FROM ReplyUploadOutbox WHERE ID = ?", {std::int64_t{entry.id}});
            return true;
        }
        if (stopping_.load())
            return false; // cut short by the stop: tried again after the next start, as it was
        if (outcome.empty()) {
            // The body holds the key, so only the outcome is logged.
            outcome = "result " + std::to_string(result);
            if (!response.empty())
                outcome += " (" + response.substr(0, 200) + ")";
        }
        const int attempts = entry.attempts + 1;
        const bool permanent = isPermanent(result);
        Common::logMessage("reply upload of comport" + std::to_string(entry.port) + " failed: " +
                               outcome + (permanent ? "; kept as failed" : "; tried again later"),
                           Common::LogLevelWarning);
        // A failed row also gets a NextTry, but it has no effect because sendDue selects pending
        // rows only.
        db->execute("UPDATE ReplyUploadOutbox SET Attempts = ?, NextTry = ?, LastError = ?, "
                    "State = ? WHERE ID = ?",
                    {std::int64_t{attempts},
                     std::int64_t{nowMs() + retryDelayMs(attempts, timings_)}, outcome,
                     std::int64_t{permanent ? ReplyOutbox::kFailed : ReplyOutbox::kPending},
                     std::int64_t{entry.id}});
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("reply outbox cannot be updated: " + e.getDescription(),
                           Common::LogLevelError);
    }
    return accepted;
}

} // namespace Engine
