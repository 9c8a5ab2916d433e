// ostrel-smsd on a PostgreSQL database: it runs the ports of its host only,
// sends the queue through them, and names the database without the password.

#include "EngineFixture.h"
#include "SpawnedProgram.h"
#include "TempDatabase.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>

namespace {

// Runs one daemon as host b against three simulated ports, of which host b owns two. Twenty
// messages can go out through those ports and three are bound to host c's port and must stay
// waiting. The test first waits for the modems to accept the twenty, then for the database to show
// their outcomes, and only then stops the daemon and checks rows, exit status and output. The
// queries use connections of their own, apart from the daemon's.
class DaemonOnServer : public EngineFixture {
protected:
    // Places the fixture's database in the server schema. schema_ does not exist yet while the
    // base is being constructed, so the name must not be needed that early.
    std::string databaseName() override { return schema_.uri(); }

    void execute(const std::string& sql, const DataMag::SqlParams& params) {
        DataMag::CADODatabase db;
        db.open(DataMag::buildConnectionString(databasePath(), ""));
        db.execute(sql, params);
    }

    int count(const std::string& where) {
        DataMag::CADODatabase db;
        db.open(DataMag::buildConnectionString(databasePath(), ""));
        DataMag::CADORecordset rs(db);
        rs.open("SELECT count(*) AS n FROM SmsQueueData WHERE " + where);
        rs.moveFirst();
        // No count is negative, so -1 stands out if the column yields nothing, and the polling
        // loop below simply keeps waiting.
        int n = -1;
        rs.getLong("n", n);
        return n;
    }

    RecstoreTest::ServerSchema schema_;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(DaemonOnServer, RunsTheQueueThroughItsHostsPortsOnlyAndHidesThePassword) {
    auto& first = addSimulatedPort(1);
    auto& second = addSimulatedPort(2);
    auto& elsewhere = addSimulatedPort(3);
    execute("UPDATE ComPort SET Host = ? WHERE \"Index\" IN (1, 2)", {std::string("b")});
    execute("UPDATE ComPort SET Host = ? WHERE \"Index\" = 3", {std::string("c")});
    queueMessages(numbers(16, 13600000000), "shared queue");
    queueMessages(numbers(4, 13700000000), "only port 2", 2);
    queueMessages(numbers(3, 13500000000), "only port 3, on host c", 3);

    const std::string output = (dir() / "out.txt").string();
    const std::string errors = (dir() / "err.txt").string();
    const pid_t pid = TestSpawn::spawn(OSTREL_SMSD_PATH, {"--db", databasePath(), "--host", "b"},
                                       dir(), {output, errors, false});
    ASSERT_GT(pid, 0);

    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (first.acceptedPdus().size() + second.acceptedPdus().size() < 20 &&
           std::chrono::steady_clock::now() < deadline)
        first.waitForAcceptedPdus(first.acceptedPdus().size() + 1, 50ms);
    EXPECT_EQ(first.acceptedPdus().size() + second.acceptedPdus().size(), 20u);
    EXPECT_GE(second.acceptedPdus().size(), 4u);
    // Every outcome is recorded before the daemon is asked to stop.
    const auto recorded = std::chrono::steady_clock::now() + 30s;
    while (count("DataType = 3 AND ClaimPort IS NULL") < 20 &&
           std::chrono::steady_clock::now() < recorded)
        std::this_thread::sleep_for(50ms);

    const std::optional<int> stopped = TestSpawn::stop(pid, SIGTERM, 30s);
    ASSERT_TRUE(stopped) << "ostrel-smsd did not stop on SIGTERM";
    const int status = *stopped;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(errors);

    EXPECT_EQ(20, count("DataType = 3 AND SendCount = 1"));
    EXPECT_EQ(4, count("ComPort = 2 AND SentPort = 2"));
    EXPECT_EQ(3, count("ComPort = 3 AND DataType = 0")) << "port 3 is host c's";
    EXPECT_TRUE(elsewhere.acceptedPdus().empty());
    const std::string said = readFile(errors) + readFile(output);
    EXPECT_NE(said.find("2 port(s) on postgresql://postgres:***@"), std::string::npos) << said;
    const std::string uri = databasePath();
    const std::string password =
        uri.substr(uri.find(':', 13) + 1, uri.find('@') - uri.find(':', 13) - 1);
    ASSERT_FALSE(password.empty());
    EXPECT_EQ(said.find(password), std::string::npos) << "the password was shown";
}

} // namespace
