#include "GroupCommit.h"

#include "WriteTransaction.h"
#include "recstore/CADODatabase.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace DataMag {

namespace {

struct PendingWrite {
    const GroupCommit::Write* write = nullptr;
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
        while (!mine.done) {
            if (leading_) {
                mine.wake.wait(lock);
                continue;
            }
            // Until a leader has finished, its writes are not in waiting_;
            // so when no group runs, this thread's write is still waiting.
            leading_ = true;
            std::vector<PendingWrite*> group;
            group.swap(waiting_);
            lock.unlock();
            runGroup(db, group);
            lock.lock();
            for (PendingWrite* pending : group) {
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
    std::mutex mutex_;
    std::vector<PendingWrite*> waiting_;
    bool leading_ = false;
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
