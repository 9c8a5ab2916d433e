#pragma once

#include <memory>
#include <string>

namespace DataMag {

class CADODatabase;

// The open connections of the calling thread, one per database file
// (docs/database-connections.md records the decision).
//
// A store lives for one operation, but opening SQLite costs a file open, the
// WAL set-up and, when the last connection of the process closes, a
// checkpoint that deletes the WAL again. So a store borrows the connection of
// its thread instead: the first store on a thread opens it, later ones reuse
// it, and it closes when the thread ends. Connections are never shared
// between threads, so no locking is needed here and SQLite runs without its
// own mutexes.
//
// A borrowed connection is checked against the file on every borrow: when
// the file was deleted or replaced (another inode at the path), the old
// connection is dropped and a new one opened, so a store never writes into a
// file that is no longer the database. When a store hands back a connection
// with a transaction it began and did not end (an error path), the
// transaction is rolled back and logged, so the next store starts clean.
class ConnectionPool {
public:
    // The calling thread's connection for the connection text, opened (with
    // WAL, busy timeout and synchronous=FULL) on first use. Throws
    // CADOException when the file cannot be opened.
    static std::shared_ptr<CADODatabase> borrow(const std::string& connectionString);
    // Hands a connection back. inTransactionAtBorrow says whether a
    // transaction was already open when it was borrowed (an outer store's).
    static void giveBack(const std::shared_ptr<CADODatabase>& db, bool inTransactionAtBorrow);
    // Closes every idle connection of the calling thread (tests, shutdown).
    static void closeThreadConnections();
    // True when the connection has an open transaction.
    static bool inTransaction(const CADODatabase& db);
};

} // namespace DataMag
