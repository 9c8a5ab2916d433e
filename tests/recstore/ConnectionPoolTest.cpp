// Stores borrow the open connection of their thread: one per thread and
// file, dropped with the thread, renewed when the file is replaced, and never
// handed on with a transaction a store left open.

#include "recstore/ConnectionPool.h"

#include "TempDatabase.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/PrestoreDataSerialize.h"

#include <sqlite3.h>
#include <thread>

using namespace DataMag;
using RecstoreTest::StorePtr;
using RecstoreTest::TempDatabase;

namespace {

// Descriptors of this process on the file itself (not its -wal or -shm).
int openDescriptors(const std::string& path) {
    const auto file = std::filesystem::canonical(path);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) == file && !ec)
            ++count;
    }
    return count;
}

class ConnectionPoolTest : public TempDatabase {
protected:
    StorePtr<PrestoreDataSerialize> numbers() { return open<PrestoreDataSerialize>(StorePrestore); }
    void addNumber(const std::string& mobile) {
        PrestoreData row;
        row.Mobile = mobile;
        ASSERT_EQ(1, numbers()->addPrestoreData(row));
    }
};

TEST_F(ConnectionPoolTest, StoresOfOneThreadShareAConnectionThatEndsWithTheThread) {
    addNumber("13800000001");
    const int own = openDescriptors(path());
    EXPECT_EQ(own, 1);
    {
        auto a = numbers();
        auto b = numbers();
        EXPECT_EQ(own, openDescriptors(path())) << "a second store opened nothing";
    }
    std::thread other([&] {
        auto store = numbers();
        EXPECT_EQ(1, store->getPrestoreDataCount());
        EXPECT_EQ(own + 1, openDescriptors(path())) << "another thread has its own";
    });
    other.join();
    // SQLite keeps a closed descriptor while other connections of the process
    // hold locks on the file; once this thread's closes too, none is left.
    ConnectionPool::closeThreadConnections();
    EXPECT_EQ(0, openDescriptors(path())) << "the ended thread's connection is closed";
}

TEST_F(ConnectionPoolTest, AReplacedFileIsOpenedAfreshAndKeepsItsRows) {
    addNumber("13800000001");
    // The file and its log are removed and another database is moved into
    // place while this thread's connection is open.
    const std::string fresh = path() + ".fresh";
    ensureDatabase(fresh);
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path() + suffix);
    std::filesystem::rename(fresh, path());
    addNumber("13800000002");
    addNumber("13800000003");
    EXPECT_EQ(2, numbers()->getPrestoreDataCount());
    // The old connection closed without taking the new file's log with it.
    ConnectionPool::closeThreadConnections();
    EXPECT_EQ(2, numbers()->getPrestoreDataCount());

    std::filesystem::remove(path());
    EXPECT_THROW(numbers()->getPrestoreDataCount(), CADOException);
    EXPECT_FALSE(std::filesystem::exists(path())) << "a missing file is never created";
}

TEST_F(ConnectionPoolTest, ATransactionLeftOpenIsRolledBackWhenTheStoreIsReleased) {
    {
        auto store = numbers();
        auto db = ConnectionPool::borrow(buildConnectionString(path(), ""));
        db->beginTransaction();
        db->execute("INSERT INTO PreStoreData (Mobile) VALUES ('13800000009')");
        EXPECT_TRUE(ConnectionPool::inTransaction(*db));
    }
    // Another connection can write at once, and the row is gone.
    exec("INSERT INTO PreStoreData (Mobile) VALUES ('13800000001')");
    EXPECT_EQ(1, numbers()->getPrestoreDataCount());
}

TEST_F(ConnectionPoolTest, AStoreInsideAnotherStoresTransactionLeavesItOpen) {
    auto db = ConnectionPool::borrow(buildConnectionString(path(), ""));
    db->beginTransaction();
    addNumber("13800000001");
    EXPECT_TRUE(ConnectionPool::inTransaction(*db));
    db->rollbackTransaction();
    EXPECT_EQ(0, numbers()->getPrestoreDataCount());
}

} // namespace
