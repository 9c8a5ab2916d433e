// Every message leaves at most once and is recorded as what happened to it:
// numbers that cannot be sent, a shutdown with a submit's answer pending,
// rows left in flight by an earlier run, a modem left in the prompt, and a
// modem unplugged and plugged back in.

#include "EngineFixture.h"
#include "facade/ProcessIdentity.h"

#include <thread>

namespace {

using Engine::WM_SMS_FAILED;
using Engine::WM_SMS_SENT;

class ExactlyOnceTest : public EngineFixture {
protected:
    ModemSim::ModemSimulator& startPort(ModemSim::ModemSimulator& modem) {
        startWorkers();
        run(5);
        EXPECT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s));
        return modem;
    }
};

TEST_F(ExactlyOnceTest, NumbersThatCannotBeSentFailAtClaimAndNeverReachTheModem) {
    auto& modem = addSimulatedPort(5);
    const std::vector<std::string> bad = {"", "1380000000a", "+8613800000001",
                                          "86" + std::string(21, '1'), std::string(21, '1')};
    queueMessages(bad, "hello");
    queueMessages({"13800000001", "8613800000002"}, "hello");
    exec("INSERT INTO SmsQueueData (Mobile, Message, ComPort) VALUES (NULL, 'x', 5)");
    startPort(modem);
    ASSERT_TRUE(sink_.waitForTotal({WM_SMS_SENT, WM_SMS_FAILED}, 8, 60s));

    EXPECT_EQ(modem.acceptedPdus().size(), 2u);
    const auto failed =
        table("SELECT IFNULL(Mobile, 'NULL'), FailReason, SendCount FROM SmsQueueData "
              "WHERE DataType = 2 ORDER BY ID");
    ASSERT_EQ(failed.size(), bad.size() + 1);
    for (const auto& row : failed) {
        EXPECT_EQ(row[1], "号码无效") << row[0];
        EXPECT_EQ(row[2], "0") << row[0] << ": nothing was submitted";
    }
    EXPECT_NE(logText().find("the number is not valid"), std::string::npos);
}

TEST_F(ExactlyOnceTest, ShutdownWhileTheOkIsPendingRecordsTheMessageSent) {
    auto& modem = addSimulatedPort(5);
    startPort(modem);
    modem.setAnswerDelay(ModemSim::ModemSimulator::kPduAnswer, 1500ms);
    queueMessages({"13800000001", "13800000002"}, "hello");
    ASSERT_TRUE(modem.waitForReceivedPdus(1, 30s));
    manager_->stopAll(); // the quit comes while the modem still holds its OK back

    EXPECT_EQ(modem.acceptedPdus().size(), 1u);
    EXPECT_EQ(table("SELECT Mobile, DataType, IFNULL(ClaimPort, 'none'), SentPort, SendCount "
                    "FROM SmsQueueData ORDER BY ID"),
              (std::vector<std::vector<std::string>>{{"13800000001", "3", "none", "5", "1"},
                                                     {"13800000002", "0", "none", "", "0"}}));
    EXPECT_EQ(table("SELECT SuccessCount FROM ComPort WHERE \"Index\" = 5")[0][0], "1");
}

TEST_F(ExactlyOnceTest, ShutdownWithoutAnAnswerInTimeLeavesTheMessageInterrupted) {
    timings_.submitMs = 500;
    auto& modem = addSimulatedPort(5);
    startPort(modem);
    modem.setAnswerDelay(ModemSim::ModemSimulator::kPduAnswer, 600s);
    queueMessages({"13800000001"}, "hello");
    ASSERT_TRUE(modem.waitForReceivedPdus(1, 30s));
    manager_->stopAll();
    EXPECT_EQ(table("SELECT DataType, FailReason, IFNULL(ClaimPort, 'none') FROM SmsQueueData"),
              (std::vector<std::vector<std::string>>{{"2", "interrupted", "none"}}));
}

TEST_F(ExactlyOnceTest, RowsLeftInFlightByAnEarlierRunFailAsInterruptedAndAreNotResent) {
    auto& modem = addSimulatedPort(5);
    queueMessages({"13800000001", "13800000002", "13800000003"}, "hello");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // Row 1: a process that is gone; row 2: a live process of another host
    // (cannot be judged, so it is left alone); row 3 waits.
    exec("UPDATE SmsQueueData SET DataType = 3, ClaimPort = 5, ClaimOwner = '" + std::string(host) +
         ":999999999:1' WHERE ID = 1");
    exec("UPDATE SmsQueueData SET DataType = 3, ClaimPort = 5, ClaimOwner = 'elsewhere:1:1' "
         "WHERE ID = 2");
    startPort(modem);
    ASSERT_TRUE(sink_.waitForTotal({WM_SMS_SENT, WM_SMS_FAILED}, 1, 60s));
    settle(5);

    ASSERT_EQ(modem.acceptedPdus().size(), 1u);
    EXPECT_EQ(table("SELECT ID, DataType, IFNULL(FailReason, ''), IFNULL(ClaimPort, 'none') "
                    "FROM SmsQueueData ORDER BY ID"),
              (std::vector<std::vector<std::string>>{
                  {"1", "2", "interrupted", "none"}, {"2", "3", "", "5"}, {"3", "3", "", "none"}}));
    EXPECT_NE(logText().find("moved to failed (interrupted)"), std::string::npos);
}

TEST_F(ExactlyOnceTest, ModemLeftInThePromptIsClearedBeforeInitialisation) {
    auto& modem = addSimulatedPort(5);
    modem.enterPrompt();
    queueMessages({"13800000001"}, "hello");
    startPort(modem);
    ASSERT_TRUE(sink_.waitForTotal({WM_SMS_SENT, WM_SMS_FAILED}, 1, 60s));
    EXPECT_EQ(sink_.count(WM_SMS_SENT), 1u);
    EXPECT_EQ(modem.commands().front(), "AT+CNMI=2,2,0,1,1") << "taken as a command, not a PDU";
}

TEST_F(ExactlyOnceTest, ModemPluggedBackAtTheSamePathResumesAndDrainsTheQueue) {
    timings_.reconnectFirstMs = 200;
    timings_.reconnectMaxMs = 800;
    const std::string link = (dir() / "ttyModem5").string();
    auto& modem = addLinkedSimulatedPort(5, 360000, link); // 10 ms a message
    queueMessages(numbers(40, 13800001000), "hello");
    startPort(modem);
    ASSERT_TRUE(modem.waitForAcceptedPdus(3, 30s));
    modem.unplug();
    const std::size_t beforeUnplug = modem.acceptedPdus().size();
    std::this_thread::sleep_for(3s);
    modem.replug();

    // Every row ends sent or (the one cut off) failed; none waits, none twice.
    for (int i = 0; i < 600; ++i) {
        if (table("SELECT count(*) FROM SmsQueueData WHERE DataType = 0 OR ClaimPort IS NOT NULL")
                [0][0] == "0")
            break;
        std::this_thread::sleep_for(100ms);
    }
    const auto sent = table("SELECT count(*) FROM SmsQueueData WHERE DataType = 3")[0][0];
    const auto failed = table("SELECT count(*) FROM SmsQueueData WHERE DataType = 2")[0][0];
    EXPECT_EQ(std::stoi(sent) + std::stoi(failed), 40);
    EXPECT_LE(std::stoi(failed), 1);
    // Shown sent means accepted; the one cut off may have been accepted unseen.
    const auto accepted = static_cast<int>(modem.acceptedPdus().size());
    EXPECT_GE(accepted, std::stoi(sent));
    EXPECT_LE(accepted, std::stoi(sent) + std::stoi(failed));
    EXPECT_GT(static_cast<std::size_t>(std::stoi(sent)), beforeUnplug) << "sent after the replug";
    const auto states = sink_.states(&entry(5));
    EXPECT_NE(std::find(states.begin(), states.end(), 3), states.end()) << "device gone posted";
    EXPECT_NE(std::find(states.begin(), states.end(), 8), states.end()) << "retrying posted";
    EXPECT_NE(logText().find("answers again; sending resumes"), std::string::npos);
}

TEST_F(ExactlyOnceTest, SendsArePacedBySpeedAndASpeedChangeCountsForTheWaitUnderWay) {
    auto& modem = addSimulatedPort(5, 120); // 120 an hour: 30 s between messages
    queueMessages({"13800000001", "13800000002", "13800000003"}, "hello");
    startPort(modem);
    ASSERT_TRUE(modem.waitForAcceptedPdus(1, 30s));
    // Paced: no second message within the first seconds of the 30 s.
    EXPECT_FALSE(modem.waitForAcceptedPdus(2, 2s));
    // The first one's outcome does not wait for the next claim: it is
    // written before the pause.
    EXPECT_EQ(table("SELECT DataType, ClaimPort IS NULL, SendTime IS NOT NULL, SentPort "
                    "FROM SmsQueueData WHERE Mobile = '13800000001'"),
              (std::vector<std::vector<std::string>>{{"3", "1", "1", "5"}}));
    entry(5).speed.store(3600000); // as the page's speed setting does
    // The remaining two go well before the old interval would have ended.
    EXPECT_TRUE(modem.waitForAcceptedPdus(3, 20s));
}

} // namespace
