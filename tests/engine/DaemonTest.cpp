// ostrel-smsd as an operator runs it: on a database with two simulated ports.

#include "EngineFixture.h"
#include "SpawnedProgram.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class DaemonTest : public EngineFixture {};

TEST_F(DaemonTest, SendsTheQueueAndExitsCleanlyOnSigterm) {
    auto& first = addSimulatedPort(1);
    auto& second = addSimulatedPort(2);
    queueMessages(numbers(10, 13600000000), "from the runner");
    first.setStatusReportAfterSubmit(0x00);
    second.setStatusReportAfterSubmit(0x00);

    const std::string output = (dir() / "out.txt").string();
    const pid_t pid =
        TestSpawn::spawn(OSTREL_SMSD_PATH, {"--db", databasePath()}, dir(), {output, "", false});
    ASSERT_GT(pid, 0);

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (first.acceptedPdus().size() + second.acceptedPdus().size() < 10 &&
           std::chrono::steady_clock::now() < deadline)
        first.waitForAcceptedPdus(first.acceptedPdus().size() + 1, 50ms);
    EXPECT_EQ(first.acceptedPdus().size() + second.acceptedPdus().size(), 10u);
    // A link records a result before its next command; one still at its
    // submit is waited for, so nothing is in flight at the signal.
    for (auto* modem : {&first, &second}) {
        const auto commands = modem->commands();
        if (!commands.empty() && commands.back().rfind("AT+CMGS=", 0) == 0) {
            EXPECT_TRUE(modem->waitForCommands(commands.size() + 1, 30s));
        }
    }

    // Every report is matched before the signal.
    const auto reported = std::chrono::steady_clock::now() + 60s;
    while (table("SELECT COUNT(*) FROM SmsQueueData WHERE Delivery = 1") !=
               std::vector<std::vector<std::string>>{{"10"}} &&
           std::chrono::steady_clock::now() < reported)
        std::this_thread::sleep_for(50ms);

    const std::optional<int> stopped = TestSpawn::stop(pid, SIGTERM, 30s);
    ASSERT_TRUE(stopped) << "ostrel-smsd did not stop on SIGTERM";
    const int status = *stopped;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    for (const Row& row : queueRows())
        EXPECT_EQ(row.dataType, 3) << row.mobile;
    std::ifstream in(output);
    std::string line;
    int sent = 0;
    int bound = 0;
    std::set<std::string> pending;
    std::set<std::string> delivered;
    while (std::getline(in, line)) {
        sent += line.rfind("WM_SMS_SENT port=", 0) == 0;
        bound += line.rfind("WM_PORT_BOUND port=", 0) == 0;
        const std::size_t id = line.find(" id=");
        if (line.rfind("WM_DELIVERY_CHANGED port=", 0) != 0 || id == std::string::npos)
            continue;
        const std::string change = line.substr(id + 1); // "id=N delivery=..."
        const std::string queueId = change.substr(0, change.find(' '));
        if (change.find(" delivery=pending") != std::string::npos)
            pending.insert(queueId);
        if (change.find(" delivery=delivered") != std::string::npos)
            delivered.insert(queueId);
    }
    EXPECT_EQ(sent, 10);
    EXPECT_EQ(bound, 2);
    EXPECT_EQ(pending.size(), 10u) << "one pending line per message when it was sent";
    EXPECT_EQ(delivered, pending) << "and one delivered line per message";
}

// Run by a user who may read the database and its folder but write neither.
TEST_F(DaemonTest, ReadOnlyDatabaseIsRefusedAtStartWithTheReason) {
#ifndef OSTREL_SMSD_PATH
    FAIL() << "ostrel-smsd is not built";
#else
    ASSERT_EQ(::geteuid(), 0u) << "the test drops to an unprivileged user";
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(databasePath().c_str(), 0644), 0);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 2);
        ::close(out[0]);
        if (::chdir("/") != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        const std::string db = databasePath();
        ::execl(OSTREL_SMSD_PATH, OSTREL_SMSD_PATH, "--db", db.c_str(), nullptr);
        ::_exit(98);
    }
    ::close(out[1]);
    std::string errors;
    char buffer[512];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        errors.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    EXPECT_NE(errors.find("read-only"), std::string::npos) << errors;
#endif
}

} // namespace

namespace {

#ifdef OSTREL_SMSD_PATH
// Starts ostrel-smsd on the fixture's database, its output into a file.
pid_t startDaemon(const std::filesystem::path& dir, const std::string& database) {
    const pid_t pid = TestSpawn::spawn(OSTREL_SMSD_PATH, {"--db", database}, dir,
                                       {(dir / "out.txt").string(), "", true});
    return pid > 0 ? pid : 0;
}
#endif

using PowerCutTest = EngineFixture;

// The daemon is killed (SIGKILL, no chance to tidy up) right after the modem
// accepted a message, at a slightly later moment each round. Whatever was
// recorded sent before a kill is still sent after it, with the same send
// time, and never more messages are recorded sent than the modem accepted.
TEST_F(PowerCutTest, AMessageRecordedSentStaysSentAfterAKill) {
#ifndef OSTREL_SMSD_PATH
    FAIL() << "ostrel-smsd is not built";
#else
    auto& modem = addSimulatedPort(1);
    constexpr int kRounds = 8;
    queueMessages(numbers(kRounds * 3, 13600000000), "power cut");
    std::vector<std::vector<std::string>> sentBefore;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::size_t accepted = modem.acceptedPdus().size();
        const pid_t pid = startDaemon(dir(), databasePath());
        ASSERT_NE(pid, 0);
        const bool got = modem.waitForAcceptedPdus(accepted + 2, 60s);
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(got) << "the daemon sent nothing";
        ASSERT_TRUE(modem.waitForPortOpen(false, 30s));

        EXPECT_EQ(table("PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
        // Recorded sent: the outcome with its send time and count (a claim
        // alone records neither).
        const auto sent = table("SELECT ID, SendTime FROM SmsQueueData WHERE DataType = 3 AND "
                                "SendTime IS NOT NULL AND SendCount >= 1 ORDER BY ID");
        for (const auto& row : sentBefore)
            EXPECT_NE(std::find(sent.begin(), sent.end(), row), sent.end())
                << "message " << row[0] << " was recorded sent before the kill";
        EXPECT_LE(sent.size(), modem.acceptedPdus().size());
        sentBefore = sent;
    }
    EXPECT_GE(sentBefore.size(), static_cast<std::size_t>(kRounds));
#endif
}

} // namespace
