/*
 * Polls a shared database on a worker thread and hands each round to a receiver. run() repeats
 * pollOnce(), which opens both stores anew, sets its starting marks in the first round that
 * succeeds and afterwards reads forward from them. Statuses and replies advance by row ID, sends
 * by time with an overlap that seenSends_ filters. The marks are not covered by mutex_, so
 * pollOnce() must not be called from another thread while the feed runs.
 */
#include "engine/DeskFeed.h"

#include "corekit/Log.h"
#include "engine/ComportManager.h"
#include "recstore/CADOException.h"

namespace Engine {

namespace {

// Rows at most this many seconds older than the newest seen are read again:
// a row's send time is taken just before its transaction commits.
constexpr std::time_t kSendMargin = 3;
constexpr int kRowsPerRound = 500;

// The count, type and time are part of the key, so a queue row sent again counts as a new send.
std::string sendKey(const DataMag::SmsInfoData& row) {
    return std::to_string(row.ID) + ":" + std::to_string(row.SendCount) + ":" +
           std::to_string(row.DataType) + ":" + row.SendTime.toString();
}

bool driveHere(int port) {
    const ComportManager* manager = ComportManager::getSingletonPtr();
    return port != 0 && manager && manager->findPortEntry(port) != nullptr;
}

} // namespace

DeskFeed::DeskFeed(std::string databasePath, std::string password, Receiver receiver,
                   std::chrono::milliseconds interval)
    : databasePath_(std::move(databasePath)), password_(std::move(password)),
      receiver_(std::move(receiver)), interval_(interval) {}

DeskFeed::~DeskFeed() {
    stop();
}

void DeskFeed::start() {
    // Marks survive a stop(), so a restarted feed continues where it left off instead of priming
    // again.
    std::lock_guard lock(mutex_);
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void DeskFeed::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined without mutex_ held: run() has to take it to leave its wait, so holding it here would
    // deadlock.
    if (thread_.joinable())
        thread_.join();
}

void DeskFeed::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        try {
            DeskUpdate update = pollOnce();
            if (failing_)
                Common::logMessage("the desk reads the shared database again",
                                   Common::LogLevelInfo);
            failing_ = false;
            if (receiver_)
                receiver_(std::move(update));
        } catch (const DataMag::CADOException& e) {
            // failing_ limits the log to one line per outage; a failed round gives the receiver
            // nothing.
            if (!failing_)
                Common::logMessage("the desk cannot read the shared database: " +
                                       e.getDescription(),
                                   Common::LogLevelError);
            failing_ = true;
        }
        lock.lock();
        wake_.wait_for(lock, interval_, [this] { return stopping_; });
    }
}

DeskUpdate DeskFeed::pollOnce() {
    DeskUpdate update;
    DataMag::PortControlStore ports;
    if (ports.initialize(databasePath_, password_) == 0)
        throw DataMag::CADOException(0, "the database cannot be opened");
    update.ports = ports.portStatuses();
    DataMag::LiveFeedStore feed;
    if (feed.initialize(databasePath_, password_) == 0)
        throw DataMag::CADOException(0, "the database cannot be opened");
    if (!primed_) {
        // Live pages show what happens from now on, not the history.
        sendsFrom_ = std::time(nullptr);
        lastStatus_ = feed.lastStatusId();
        lastReply_ = feed.lastReplyId();
        // Set only after both IDs were read, so a throw above makes the next round prime again.
        primed_ = true;
        return update;
    }
    update.sends = newSends(feed);
    update.statuses = feed.statusesAfter(lastStatus_, kRowsPerRound);
    if (!update.statuses.empty())
        lastStatus_ = update.statuses.back().ID;
    update.replies = feed.repliesAfter(lastReply_, kRowsPerRound);
    if (!update.replies.empty())
        lastReply_ = update.replies.back().ID;
    return update;
}

std::vector<DataMag::SmsInfoData> DeskFeed::newSends(DataMag::LiveFeedStore& store) {
    std::vector<DataMag::SmsInfoData> fresh;
    const std::time_t from = sendsFrom_ - kSendMargin;
    for (DataMag::SmsInfoData& row :
         store.sendsSince(Common::DateTime::fromTimeT(from), kRowsPerRound)) {
        // With the newest send at 100 the read starts at 97, so a row of second 98 that commits
        // late is still found. An unreadable time counts as the start of the read and cannot move
        // the mark.
        const std::time_t sent = row.SendTime.toTimeT().value_or(from);
        if (sent > sendsFrom_)
            sendsFrom_ = sent;
        // The key is recorded before the port is checked, so sends of this process's own ports are
        // remembered too.
        if (!seenSends_.emplace(sendKey(row), sent).second || driveHere(row.SentPort))
            continue;
        fresh.push_back(std::move(row));
    }
    // What is older than the margin is never read again.
    for (auto it = seenSends_.begin(); it != seenSends_.end();) {
        if (it->second < sendsFrom_ - kSendMargin)
            it = seenSends_.erase(it);
        else
            ++it;
    }
    return fresh;
}

} // namespace Engine
