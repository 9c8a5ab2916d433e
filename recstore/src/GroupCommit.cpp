#include "GroupCommit.h"

#include "WriteTransaction.h"
#include "recstore/CADODatabase.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace DataMag {

namespace {

using Clock = std::chrono::steady_clock;

// A thread whose write was committed this recently is taken to be writing
// at a steady pace (a port sending back to back) and is waited for by the
// next group, for at most kGatherLimit.
constexpr auto kRecentWriter = std::chrono::milliseconds(1);
constexpr auto kGatherLimit = std::chrono::microseconds(500);

struct PendingWrite {
    const GroupCommit::Write* write = nullptr;
    std::thread::id writer = std::this_thread::get_id();
    std::exception_ptr error;
    bool done = false;
    // Each waiter sleeps on its own: a finished group wakes its own writers
    // and the next leader only, not every thread queued behind it.
    std::condition_variable wake;
};

// Runs a group in one transaction. A single write needs no savepoint: when
// it fails, the transaction rolls back with nothing else in it.
void runGroup(CADODatabase& db, const std::vector<PendingWrite*>& group) {
    try {
        WriteTransaction transaction(db);
        if (group.size() == 1) {
            (*group.front()->write)(db);
        } else {
            for (PendingWrite* pending : group) {
                db.execute("SAVEPOINT grouped_write");
                try {
                    (*pending->write)(db);
                } catch (...) {
                    pending->error = std::current_exception();
                    // An error that ended the whole transaction (a full
                    // disk, an I/O error) ends the group with it.
                    if (!db.inTransaction())
                        std::rethrow_exception(pending->error);
                    db.execute("ROLLBACK TO grouped_write");
                }
                db.execute("RELEASE grouped_write");
            }
        }
        transaction.commit();
    } catch (...) {
        // Nothing of the group was committed: every write that had not
        // failed on its own fails with what ended the transaction.
        const std::exception_ptr error = std::current_exception();
        for (PendingWrite* pending : group)
            if (!pending->error)
                pending->error = error;
    }
}

class WriteQueue {
public:
    void run(CADODatabase& db, const GroupCommit::Write& write) {
        PendingWrite mine;
        mine.write = &write;
        std::unique_lock lock(mutex_);
        waiting_.push_back(&mine);
        if (gatherer_ != nullptr)
            gatherer_->notify_one();
        while (!mine.done) {
            if (leading_) {
                mine.wake.wait(lock);
                continue;
            }
            // Until a leader has finished, its writes are not in waiting_;
            // so when no group runs, this thread's write is still waiting.
            leading_ = true;
            gatherRecentWriters(lock, mine.wake);
            std::vector<PendingWrite*> group;
            group.swap(waiting_);
            lock.unlock();
            runGroup(db, group);
            lock.lock();
            const Clock::time_point committed = Clock::now();
            for (PendingWrite* pending : group) {
                noteWriter(pending->writer, committed);
                pending->done = true;
                if (pending != &mine)
                    pending->wake.notify_one();
            }
            leading_ = false;
            // The first of the writes that came meanwhile leads the next group.
            if (!waiting_.empty())
                waiting_.front()->wake.notify_one();
        }
        if (mine.error)
            std::rethrow_exception(mine.error);
    }

private:
    struct RecentWriter {
        std::thread::id writer;
        Clock::time_point committed;
    };

    // Threads that write back to back (ports sending at once) would
    // otherwise settle into alternate groups: those released by one commit
    // arrive while the next commits, and each waits for two syncs per
    // write. So a leader waits a moment for the writers of the last groups
    // that are not queued yet; a thread that has not written lately (a real
    // modem's pace, a window) is not waited for.
    void gatherRecentWriters(std::unique_lock<std::mutex>& lock, std::condition_variable& wake) {
        const Clock::time_point start = Clock::now();
        std::erase_if(recent_, [&](const RecentWriter& recent) {
            return start - recent.committed > kRecentWriter;
        });
        const auto missing = [this] {
            return std::any_of(recent_.begin(), recent_.end(), [this](const RecentWriter& recent) {
                return std::none_of(waiting_.begin(), waiting_.end(), [&](const PendingWrite* p) {
                    return p->writer == recent.writer;
                });
            });
        };
        gatherer_ = &wake;
        wake.wait_until(lock, start + kGatherLimit, [&] { return !missing(); });
        gatherer_ = nullptr;
    }

    void noteWriter(std::thread::id writer, Clock::time_point committed) {
        for (RecentWriter& recent : recent_) {
            if (recent.writer == writer) {
                recent.committed = committed;
                return;
            }
        }
        recent_.push_back({writer, committed});
    }

    std::mutex mutex_;
    std::vector<PendingWrite*> waiting_;
    bool leading_ = false;
    std::vector<RecentWriter> recent_;
    // The leader's condition while it gathers: an arriving write wakes it.
    std::condition_variable* gatherer_ = nullptr;
};

WriteQueue& queueFor(const std::string& connectionString) {
    // One queue per database for the life of the process; a handful at most.
    static std::mutex registryMutex;
    static std::unordered_map<std::string, std::unique_ptr<WriteQueue>> queues;
    std::lock_guard lock(registryMutex);
    std::unique_ptr<WriteQueue>& queue = queues[connectionString];
    if (!queue)
        queue = std::make_unique<WriteQueue>();
    return *queue;
}

} // namespace

void GroupCommit::run(CADODatabase& db, const Write& write) {
    if (db.inTransaction()) {
        write(db);
        return;
    }
    if (db.isServer()) {
        // A server flushes the commits of its sessions together by itself;
        // queueing them here would only add the savepoints' round trips and
        // put the process's writes behind one connection.
        WriteTransaction transaction(db);
        write(db);
        transaction.commit();
        return;
    }
    queueFor(db.getConnectionString()).run(db, write);
}

} // namespace DataMag
