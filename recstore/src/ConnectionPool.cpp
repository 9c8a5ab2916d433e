#include "recstore/ConnectionPool.h"

#include "ConnectionString.h"
#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unordered_map>

namespace DataMag {

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

bool identify(const std::string& path, FileIdentity& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

struct Entry {
    std::shared_ptr<CADODatabase> db;
    std::string path;
    FileIdentity identity;
};

// Closes a connection whose file is gone or replaced without letting SQLite
// delete the log by name: "<path>-wal" may by now belong to the new file.
void closeDetached(const std::shared_ptr<CADODatabase>& db) {
    if (db->handle() != nullptr) {
        int keep = 1;
        sqlite3_file_control(db->handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    }
    db->close();
}

class ThreadPool {
public:
    ThreadPool() = default;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool() { closeAll(); }

    std::shared_ptr<CADODatabase> borrow(const std::string& connectionString) {
        auto it = entries_.find(connectionString);
        if (it != entries_.end() && it->second.db->isServer()) {
            // A server connection is reopened when the server went away, so
            // the stores carry on once it is back.
            if (it->second.db->isHealthy())
                return it->second.db;
            Common::logMessage("database: the connection to the server was lost; reconnecting",
                               Common::LogLevelWarning);
            if (it->second.db.use_count() == 1)
                it->second.db->close();
            entries_.erase(it);
            it = entries_.end();
        }
        if (it != entries_.end()) {
            FileIdentity now;
            if (it->second.db->isOpen() && identify(it->second.path, now) &&
                now == it->second.identity)
                return it->second.db;
            // Another store of this thread may still hold the old connection; it
            // closes when that store hands it back.
            if (it->second.db.use_count() == 1)
                closeDetached(it->second.db);
            entries_.erase(it);
        }
        Entry entry;
        entry.path = ConnectionString::parse(connectionString).value("Data Source");
        entry.db = std::make_shared<CADODatabase>();
        entry.db->open(connectionString);
        if (entry.db->isServer() || !identify(entry.path, entry.identity))
            entry.identity = {};
        return entries_.emplace(connectionString, std::move(entry)).first->second.db;
    }

    void closeAll() {
        for (auto& [text, entry] : entries_) {
            // A store still using it closes it when it hands it back.
            if (entry.db.use_count() > 1)
                continue;
            FileIdentity now;
            if (identify(entry.path, now) && now == entry.identity)
                entry.db->close();
            else
                closeDetached(entry.db);
        }
        entries_.clear();
    }

private:
    std::unordered_map<std::string, Entry> entries_;
};

ThreadPool& threadPool() {
    // Destroyed when the thread ends, closing the thread's connections.
    thread_local ThreadPool pool;
    return pool;
}

} // namespace

std::shared_ptr<CADODatabase> ConnectionPool::borrow(const std::string& connectionString) {
    return threadPool().borrow(connectionString);
}

bool ConnectionPool::inTransaction(const CADODatabase& db) {
    return db.inTransaction();
}

void ConnectionPool::giveBack(const std::shared_ptr<CADODatabase>& db, bool inTransactionAtBorrow) {
    if (!db || inTransactionAtBorrow || !inTransaction(*db))
        return;
    Common::logMessage("database: a store ended with its transaction open; it is rolled back",
                       Common::LogLevelError);
    try {
        db->rollbackTransaction();
    } catch (const CADOException& e) {
        Common::logMessage("database: the rollback failed, the connection is closed: " +
                               e.getDescription(),
                           Common::LogLevelError);
        db->close();
    }
}

void ConnectionPool::closeThreadConnections() {
    threadPool().closeAll();
}

} // namespace DataMag
