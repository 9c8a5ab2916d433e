// The queue claimed from many connections at once on either engine, and what
// only a server connection does: logging in, losing the server, many hosts
// creating the tables at once.

#include "TempDatabase.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/ConnectionPool.h"
#include "recstore/SmsDataSerialize.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sqlite3.h>
#include <thread>

using namespace DataMag;
using RecstoreTest::Engine;
using RecstoreTest::StorePtr;

namespace {

class ConcurrentClaims : public RecstoreTest::EngineDatabase {};

// Sixteen claimers on eight ports, each thread on its own connection, take
// the queue apart: every row once, bound rows only by their port.
TEST_P(ConcurrentClaims, EveryRowIsClaimedOnceAndBoundRowsOnlyByTheirPort) {
    constexpr int kRows = 1200;
    // Twice as many threads as ports, so two threads compete for each port; threads 2 and 10 share
    // port 3 and its 120 bound rows.
    constexpr int kThreads = 16;
    constexpr int kPorts = 8;
    {
        // This scope closes the filling store before the claimers start.
        auto queue = open<SmsDataSerialize>(StoreSmsQueue);
        std::vector<SmsInfoData> rows(kRows);
        for (int i = 0; i < kRows; ++i) {
            rows[static_cast<std::size_t>(i)].Mobile = std::to_string(13800000000LL + i);
            // Every tenth row is bound to port 3.
            rows[static_cast<std::size_t>(i)].ComPort = i % 10 == 0 ? 3 : 0;
        }
        ASSERT_EQ(1, queue->addSmsDatas(rows));
    }
    // Each thread appends only to its own list, so no lock is needed, and the lists are read only
    // after the threads have ended.
    std::vector<std::vector<SmsInfoData>> claimed(kThreads);
    std::atomic<int> failures{0};
    {
        // A jthread joins when destroyed, so leaving this scope waits for every claimer.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value because the loop goes on changing it while
            // the threads run.
            threads.emplace_back([&, t] {
                // An exception leaving a thread function would end the whole test program, so it
                // is turned into a failure here.
                try {
                    auto queue = open<SmsDataSerialize>(StoreSmsQueue);
                    const int port = t % kPorts + 1;
                    SmsInfoData row;
                    // Claiming marks the row as taken, so each thread loops until nothing is left
                    // for its port.
                    while (queue->claimSmsData(port, "host:" + std::to_string(t), row) == 1)
                        claimed[static_cast<std::size_t>(t)].push_back(row);
                    // The store is let go first, then the connections, and both on the thread that
                    // used them.
                    queue.reset();
                    ConnectionPool::closeThreadConnections();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "claimer " << t << ": " << e.what();
                    ++failures;
                }
            });
        }
    }
    ASSERT_EQ(0, failures);
    std::map<int, int> times;
    for (int t = 0; t < kThreads; ++t) {
        const int port = t % kPorts + 1;
        for (const SmsInfoData& row : claimed[static_cast<std::size_t>(t)]) {
            ++times[row.ID];
            EXPECT_EQ(SmsSent, row.DataType) << "claimed rows are in flight";
            EXPECT_EQ(port, row.ClaimPort);
            if (row.ComPort != 0) {
                EXPECT_EQ(3, port) << "row " << row.ID << " is bound to port 3";
            }
        }
    }
    // The number of distinct IDs shows that no row was missed; the counts below show that none was
    // taken twice.
    EXPECT_EQ(static_cast<std::size_t>(kRows), times.size());
    for (const auto& [id, n] : times)
        EXPECT_EQ(1, n) << "row " << id;
}

ON_EACH_ENGINE(ConcurrentClaims);

// The URI of the test server without its password, and the password.
std::pair<std::string, std::string> splitPassword(const std::string& uri) {
    // The search starts behind "://", otherwise the colon of the scheme would be found.
    const std::size_t colon = uri.find(':', uri.find("://") + 3);
    const std::size_t at = uri.find('@');
    if (colon == std::string::npos || at == std::string::npos || colon > at)
        return {uri, ""};
    return {uri.substr(0, colon) + uri.substr(at), uri.substr(colon + 1, at - colon - 1)};
}

// Takes out any old password first, so the new one is not added beside it. The URI must hold an @,
// or substr throws.
std::string replacePassword(const std::string& uri, const std::string& password) {
    const auto [bare, old] = splitPassword(uri);
    const std::size_t at = bare.find('@');
    return bare.substr(0, at) + ":" + password + bare.substr(at);
}

TEST(ServerConnection, LogInFailuresSayWhyAndNeverShowThePassword) {
    const std::string uri = RecstoreTest::testServerUri();
    // The first case reaches the server and is refused; the second names a socket folder that does
    // not exist and fails before any login. Server failures carry SQLite codes, so callers can
    // tell the two apart.
    const struct {
        std::string uri;
        std::uint32_t code;
        const char* says;
    } cases[] = {
        {replacePassword(uri, "Wrong-Secret-42"), SQLITE_AUTH, "password authentication failed"},
        {"postgresql://postgres:Wrong-Secret-42@/ostrel?host=/nonexistent-ostrel-socket",
         SQLITE_CANTOPEN, "cannot connect to postgresql://postgres:***@/ostrel"},
    };
    for (const auto& c : cases) {
        CADODatabase db;
        try {
            db.open(buildConnectionString(c.uri, ""));
            ADD_FAILURE() << "connected with " << c.says;
        } catch (const CADOException& e) {
            EXPECT_EQ(c.code, e.getCode()) << e.getDescription();
            EXPECT_NE(std::string::npos, e.getDescription().find(c.says)) << e.getDescription();
            EXPECT_EQ(std::string::npos, e.getDescription().find("Wrong-Secret-42"));
            // The password could show up in the exception or in the text the database object
            // keeps, so both are searched.
            EXPECT_EQ(std::string::npos, db.getLastErrorString().find("Wrong-Secret-42"))
                << db.getLastErrorString();
        }
        EXPECT_FALSE(db.isOpen());
    }
}

TEST(ServerConnection, PasswordComesFromThePasswordFileWhenTheUriHasNone) {
    const auto [bare, password] = splitPassword(RecstoreTest::testServerUri());
    // Without a password in the test server's URI there would be nothing to put in the file, and
    // the test would prove nothing.
    ASSERT_FALSE(password.empty());
    RecstoreTest::TempFolder folder;
    const std::string file = (folder.path() / "pgpass").string();
    {
        // The scope closes the stream, so the line is on disk before the file is read.
        std::ofstream out(file);
        // The four stars match any host, port, database and user.
        out << "*:*:*:*:" << password << "\n";
    }
    // libpq ignores a password file that group or others can read, so only the owner's read right
    // is left.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    ::setenv("PGPASSFILE", file.c_str(), 1);
    CADODatabase db;
    // An exception is caught here and the test goes on, so the environment variable is removed for
    // later tests even when the login fails.
    EXPECT_NO_THROW(db.open(buildConnectionString(bare, "")));
    ::unsetenv("PGPASSFILE");
    EXPECT_TRUE(db.isOpen());
}

// Bound to the server engine, so its tests take no engine parameter.
class ServerDatabase : public RecstoreTest::TempDatabase {
protected:
    ServerDatabase() : TempDatabase(Engine::Postgres) {}
};

// Other tools read the tables by the names the program uses; dates are text
// of the one form and come back as dates; a new database holds the prefixes.
TEST_F(ServerDatabase, TablesKeepTheirNamesDefaultsAndCarrierPrefixes) {
    CADODatabase db;
    db.open(buildConnectionString(path(), ""));
    db.execute("INSERT INTO SmsQueueData (Mobile, DataType) VALUES ('1', 0)");
    CADORecordset rs(db);
    // PostgreSQL folds unquoted names to lower case, so these quoted names are found only if the
    // tables were created with exactly this spelling.
    ASSERT_TRUE(rs.open("SELECT \"DataType\", \"ReceiveTime\", pg_typeof(\"ReceiveTime\")::text "
                        "AS kind FROM \"SmsQueueData\""));
    ASSERT_EQ(1, rs.recordCount());
    rs.moveFirst();
    std::string kind;
    rs.getText("kind", kind);
    EXPECT_EQ("text", kind);
    Common::DateTime received;
    EXPECT_TRUE(rs.getDateTime("ReceiveTime", received));
    EXPECT_TRUE(received.isValid()) << "the default is the local time as text";
    std::string day;
    rs.getText("ReceiveTime", day, "%d/%m/%Y");
    // Two digits, two digits, four digits and two slashes make 10 characters, so the stored text
    // was read as a date and written in the requested form.
    EXPECT_EQ(10u, day.size()) << day;

    ASSERT_TRUE(rs.open("SELECT \"ItemValue\" FROM \"SystemSetting\" WHERE \"ItemName\" = "
                        "'ChinaMobile'"));
    ASSERT_EQ(1, rs.recordCount());
    rs.moveFirst();
    std::string prefixes;
    rs.getText("ItemValue", prefixes);
    // A search from the back that may only start at 0 tests whether the text begins with these
    // prefixes.
    EXPECT_EQ(0u, prefixes.rfind("134,135,136", 0)) << prefixes;
    ASSERT_TRUE(rs.open("SELECT \"Index\", \"Band\", \"Speed\" FROM \"ComPort\""));
    EXPECT_EQ(0, rs.recordCount());
}

TEST_F(ServerDatabase, HostsStartingAtOnceBuildTheTablesOnce) {
    // A schema apart from the fixture's own, for the six threads to build at the same time.
    RecstoreTest::ServerSchema fresh;
    std::atomic<int> failures{0};
    {
        std::vector<std::jthread> hosts;
        for (int i = 0; i < 6; ++i) {
            hosts.emplace_back([&] {
                try {
                    ensureDatabase(fresh.uri());
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                    ++failures;
                }
            });
        }
    }
    EXPECT_EQ(0, failures);
    CADODatabase db;
    db.open(buildConnectionString(fresh.uri(), ""));
    CADORecordset rs(db);
    rs.open("SELECT count(*) AS n FROM SystemSetting");
    rs.moveFirst();
    int settings = 0;
    rs.getLong("n", settings);
    // If each of the six hosts had added its own prefixes, there would be 18 rows.
    EXPECT_EQ(3, settings) << "the carrier prefixes, once";
}

// The server ends the connection (a restart, a network cut): the operation
// under way fails as a lost connection, and the next store connects again.
TEST_F(ServerDatabase, ALostConnectionFailsOnceAndTheNextStoreReconnects) {
    auto queue = open<SmsDataSerialize>(StoreSmsQueue);
    SmsInfoData row;
    row.Mobile = "1";
    ASSERT_EQ(1, queue->addSmsData(row));
    {
        CADODatabase admin;
        admin.open(buildConnectionString(path(), ""));
        // The name limits this to connections for this test's schema, so other users of the server
        // keep theirs, and the process ID spares the connection that runs the statement.
        admin.execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                      "WHERE pid <> pg_backend_pid() AND application_name = ?",
                      {RecstoreTest::ServerSchema::applicationName(path())});
    }
    try {
        // The store must report the loss and not repeat the write by itself, so this row is not in
        // the table.
        queue->addSmsData(row);
        ADD_FAILURE() << "wrote on a connection the server ended";
    } catch (const CADOException& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(SQLITE_CANTOPEN), e.getCode()) << e.getDescription();
    }
    // The store with the dead connection is let go before the next one is opened.
    queue.reset();
    auto again = open<SmsDataSerialize>(StoreSmsQueue);
    EXPECT_EQ(1, again->addSmsData(row));
    // The row from before the loss and the one written after reconnecting; the failed write added
    // none.
    EXPECT_EQ(2, again->getSmsDataCount(""));
}

} // namespace
