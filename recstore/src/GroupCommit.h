#pragma once

#include <functional>

namespace DataMag {

class CADODatabase;

// Group commit: short writes of many threads to one database share one
// transaction, and so one sync of the log.
//
// With synchronous=FULL every commit waits for an fdatasync, which costs far
// more than the few statements of a claim or an outcome; and writers of one
// file queue for its lock anyway. So the writes of a database wait in one
// queue per process and connection text. The first thread that finds no
// group under way leads: it takes every waiting write, runs them on its own
// connection in one BEGIN IMMEDIATE ... COMMIT, each in a SAVEPOINT of its
// own, and wakes their threads. Writes that arrive meanwhile form the next
// group. A write that fails is rolled back to its savepoint alone and its
// exception is rethrown to its own caller only; when the transaction as a
// whole fails (the lock, the commit), every write of the group gets that
// error. Each caller returns only once its own write is committed, so the
// durability of a single transaction per write is kept. A leader first
// waits up to half a millisecond for the threads whose writes were
// committed in the last millisecond and are not queued yet: writers that go
// back to back then share one commit rather than taking turns.
//
// On a PostgreSQL connection a write runs in a transaction of its own on the
// caller's connection: the server groups its sessions' log flushes itself.
//
// A write must touch nothing but the connection it is given (it runs on
// another thread's connection when another thread leads); its caller waits
// meanwhile, so it may fill the caller's variables.
class GroupCommit {
public:
    using Write = std::function<void(CADODatabase&)>;

    // Runs write in a group on the database of db, db being the calling
    // thread's connection (used when this thread leads). Inside a
    // transaction already open on db the write runs there at once, as part
    // of that transaction. Throws what the write or the transaction threw.
    static void run(CADODatabase& db, const Write& write);
};

} // namespace DataMag
