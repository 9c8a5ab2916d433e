// Several ostrel-smsd on one database, killed and restarted: every queued
// message is accepted by a modem at most once, and a row shows sent only
// when a modem accepted it.

#include "EngineFixture.h"
#include "SpawnedProgram.h"
#include "modemsim/SubmitPdu.h"

#include <csignal>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/wait.h>
#include <thread>

namespace {

// Runs real daemon processes against simulated modems and compares two records of the same
// messages: the PDUs the modems accepted and the rows of SmsQueueData. One test lets two daemons
// compete for the same ports and rows, the other kills a daemon again and again before a last one
// drains the queue. In the rows, DataType 0 is waiting, 3 is sent and 2 is failed, while ClaimPort
// is set as long as a message is in flight. The daemons must be stopped before the two records are
// compared.
class DaemonExactlyOnceTest : public EngineFixture {
protected:
    pid_t startDaemon(const std::string& outputName) {
        const pid_t pid = TestSpawn::spawn(OSTREL_SMSD_PATH, {"--db", databasePath()}, dir(),
                                           {(dir() / outputName).string(), "", true});
        EXPECT_GT(pid, 0) << OSTREL_SMSD_PATH;
        return pid;
    }

    static void stopDaemon(pid_t pid, int signal) {
        kill(pid, signal);
        int status = 0;
        // Waiting here means the process is gone when this returns, so a daemon started next never
        // overlaps the one just stopped.
        waitpid(pid, &status, 0);
    }

    int count(const std::string& where) {
        return std::stoi(table("SELECT count(*) FROM SmsQueueData WHERE " + where)[0][0]);
    }

    // Waits until no row waits and none is in flight; false on time-out.
    bool waitDrained(std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (count("DataType = 0 OR ClaimPort IS NOT NULL") == 0)
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    // How often each destination was accepted, over every simulated modem.
    std::map<std::string, int> acceptedByDestination(const std::vector<int>& ports) {
        // Keys are destinations as the PDU carries them, with the leading 86 that the Mobile
        // column lacks.
        std::map<std::string, int> accepted;
        for (int port : ports)
            for (const std::string& pdu : simulator(port).acceptedPdus())
                ++accepted[ModemSim::SubmitPdu::parse(pdu).destination];
        return accepted;
    }
};

TEST_F(DaemonExactlyOnceTest, TwoDaemonsOnOneDatabaseSendEveryRowOnce) {
    const std::vector<int> ports = {1, 2, 3, 4};
    for (int port : ports)
        addSimulatedPort(port);
    queueMessages(numbers(2000, 13600000000), "from two runners");

    const pid_t first = startDaemon("first.txt");
    const pid_t second = startDaemon("second.txt");
    const bool drained = waitDrained(600s);
    // Both daemons are stopped before the assertion, because a failed ASSERT leaves the test at
    // once and would leave them running.
    stopDaemon(first, SIGTERM);
    stopDaemon(second, SIGTERM);
    ASSERT_TRUE(drained);

    EXPECT_EQ(count("DataType = 3"), 2000);
    EXPECT_EQ(count("SendCount <> 1"), 0);
    const auto accepted = acceptedByDestination(ports);
    EXPECT_EQ(accepted.size(), 2000u);
    for (const auto& [destination, times] : accepted)
        EXPECT_EQ(times, 1) << destination;
}

TEST_F(DaemonExactlyOnceTest, KilledAtRandomMomentsNothingIsSentTwiceOrShownSentUnaccepted) {
    const std::vector<int> ports = {1, 2};
    for (int port : ports)
        addSimulatedPort(port, 360000); // 10 ms between messages
    queueMessages(numbers(400, 13700000000), "killed now and then");

    // A fixed seed repeats the same series of lifetimes from run to run with the same standard
    // library.
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> lifeMs(300, 2500);
    for (int run = 0; run < 10; ++run) {
        const pid_t pid = startDaemon("runs.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(lifeMs(random)));
        // SIGKILL cannot be caught, so the daemon gets no chance to release its claims or record
        // an outcome.
        stopDaemon(pid, SIGKILL);
    }
    // Restarted until drained; rows cut off by a kill end failed, not resent.
    const pid_t last = startDaemon("runs.txt");
    const bool drained = waitDrained(600s);
    stopDaemon(last, SIGTERM);
    ASSERT_TRUE(drained);

    const auto accepted = acceptedByDestination(ports);
    for (const auto& [destination, times] : accepted)
        EXPECT_EQ(times, 1) << destination << " was accepted more than once";
    const auto rows = table("SELECT Mobile, DataType, IFNULL(FailReason, '') FROM SmsQueueData");
    ASSERT_EQ(rows.size(), 400u);
    int sent = 0;
    for (const auto& row : rows) {
        const bool wasAccepted = accepted.count("86" + row[0]) != 0;
        if (row[1] == "3") {
            ++sent;
            EXPECT_TRUE(wasAccepted) << row[0] << " shows sent without an accepted PDU";
        } else {
            // A failed row may still have been accepted: the kill can fall between the modem's
            // answer and the write to the database. That is why wasAccepted is not checked here.
            EXPECT_EQ(row[1], "2") << row[0];
            EXPECT_EQ(row[2], "interrupted") << row[0];
        }
    }
    // Without at least one sent row the loop above would have proved nothing about sent messages.
    EXPECT_GT(sent, 0);
}

} // namespace
