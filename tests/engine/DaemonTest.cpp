// ostrel-smsd as an operator runs it: on a database with two simulated ports.

#include "EngineFixture.h"

#include <csignal>
#include <fcntl.h>
#include <future>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

class DaemonTest : public EngineFixture {};

TEST_F(DaemonTest, SendsTheQueueAndExitsCleanlyOnSigterm) {
#ifndef OSTREL_SMSD_PATH
    GTEST_SKIP() << "ostrel-smsd is not built";
#else
    auto& first = addSimulatedPort(1);
    auto& second = addSimulatedPort(2);
    queueMessages(numbers(10, 13600000000), "from the runner");
    first.setStatusReportAfterSubmit(0x00);
    second.setStatusReportAfterSubmit(0x00);

    const std::string output = (dir() / "out.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir().c_str());
    std::string program = OSTREL_SMSD_PATH;
    std::string dbOption = "--db";
    std::string db = databasePath();
    char* argv[] = {program.data(), dbOption.data(), db.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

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

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    auto exited = std::async(std::launch::async, [pid] {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    });
    if (exited.wait_for(30s) != std::future_status::ready) {
        kill(pid, SIGKILL);
        FAIL() << "ostrel-smsd did not stop on SIGTERM";
    }
    const int status = exited.get();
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
#endif
}

} // namespace
