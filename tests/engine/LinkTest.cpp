// The modem link against a simulated modem: sending, pacing of parts, the
// answers that fail a message, and the port's life (start, stop, unplug).

#include "EngineFixture.h"
#include "engine/SerialPort.h"
#include "engine/codec/AtCommands.h"
#include "engine/codec/PduCodec.h"
#include "modemsim/PduBuilder.h"
#include "modemsim/SubmitPdu.h"

#include <algorithm>
#include <map>
#include <thread>

namespace {

using Engine::WM_SMS_FAILED;
using Engine::WM_SMS_SENT;

std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

int countCommands(const std::vector<std::string>& commands, const std::string& prefix) {
    return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                          [&](const auto& c) { return c.rfind(prefix, 0) == 0; }));
}

class LinkTest : public EngineFixture {
protected:
    // One simulated port 5, started and initialised.
    ModemSim::ModemSimulator& startPort() {
        auto& modem = addSimulatedPort(5);
        startWorkers();
        run(5);
        EXPECT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s)); // the last init command
        return modem;
    }

    // Waits until count send results were posted and recorded.
    void waitForResults(std::size_t count, int port = 5) {
        ASSERT_TRUE(sink_.waitForTotal({WM_SMS_SENT, WM_SMS_FAILED}, count, 60s));
        settle(port);
    }
};

TEST_F(LinkTest, InitialisesTheModemAndLogsTheConnection) {
    auto& modem = startPort();
    const std::vector<std::string> expected = {"AT+CNMI=2,2,0,1,1", "AT+CMGF=0", "AT+CSCA?",
                                               "AT+CGSN",           "AT+CMGL=1", "AT+CMGL=0"};
    const auto commands = modem.commands();
    ASSERT_GE(commands.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 6), expected);
    EXPECT_NE(logText().find("connect comport5 bitpersecond=115200"), std::string::npos);
    EXPECT_EQ(sink_.states(&entry(5)), std::vector<long>{2});
}

TEST_F(LinkTest, LongTextGoesOutAsTwoPartsAndCountsAsSent) {
    auto& modem = startPort();
    // Chinese text goes as UCS-2: 70 characters fit one PDU, 71 need two.
    queueMessages({"13800000001"}, repeated("中", 70));
    queueMessages({"13800000002"}, repeated("文", 71));
    waitForResults(2);

    const auto pdus = modem.acceptedPdus();
    ASSERT_EQ(pdus.size(), 3u);
    EXPECT_FALSE(ModemSim::SubmitPdu::parse(pdus[0]).concatenated);
    EXPECT_EQ(ModemSim::SubmitPdu::parse(pdus[0]).dataCoding, 8);
    const auto first = ModemSim::SubmitPdu::parse(pdus[1]);
    const auto second = ModemSim::SubmitPdu::parse(pdus[2]);
    EXPECT_TRUE(first.valid && second.valid);
    EXPECT_EQ(first.destination, "8613800000002");
    EXPECT_EQ(std::make_pair(first.partNumber, first.partCount), std::make_pair(1, 2));
    EXPECT_EQ(std::make_pair(second.partNumber, second.partCount), std::make_pair(2, 2));
    EXPECT_EQ(first.reference, second.reference);

    for (const Row& row : queueRows()) {
        EXPECT_EQ(row.dataType, 3) << row.mobile;
        EXPECT_EQ(row.sendCount, 1) << row.mobile;
    }
    EXPECT_EQ(entry(5).successCount.load(), 2);
    EXPECT_EQ(table("SELECT SuccessCount, FailCount FROM ComPort WHERE \"Index\" = 5"),
              (std::vector<std::vector<std::string>>{{"2", "0"}}));
}

TEST_F(LinkTest, LatinTextGoesOutSevenBitUnlessTheSettingTurnsItOff) {
    auto& modem = startPort();
    queueMessages({"13800000001"}, repeated("a", 160));
    waitForResults(1);
    ASSERT_EQ(modem.acceptedPdus().size(), 1u);
    EXPECT_EQ(ModemSim::SubmitPdu::parse(modem.acceptedPdus()[0]).dataCoding, 0);

    SystemSettingOp::getSingleton().setItemValue("Use7BitWhenPossible", "0");
    queueMessages({"13800000002"}, repeated("a", 160));
    waitForResults(2);
    const auto pdus = modem.acceptedPdus();
    ASSERT_EQ(pdus.size(), 4u); // 160 units of UCS-2: three parts
    EXPECT_EQ(ModemSim::SubmitPdu::parse(pdus[1]).dataCoding, 8);
    EXPECT_TRUE(ModemSim::SubmitPdu::parse(pdus[1]).concatenated);
}

TEST_F(LinkTest, RefusedFirstPartFailsTheMessageWithTheAnswerAndSendsNoMorePart) {
    auto& modem = startPort();
    modem.failFirstParts(true, "+CMS ERROR: 500");
    queueMessages({"13800000003"}, repeated("c", 161)); // two 7-bit parts
    waitForResults(1);
    EXPECT_EQ(modem.acceptedPdus().size(), 0u);
    EXPECT_EQ(countCommands(modem.commands(), "AT+CMGS="), 1);
    EXPECT_EQ(sink_.count(WM_SMS_FAILED), 1u);
    EXPECT_EQ(table("SELECT DataType, FailReason, SentPort FROM SmsQueueData"),
              (std::vector<std::vector<std::string>>{{"2", "+CMS ERROR: 500", "5"}}));
}

// An error answer fails the message at once (the waits here are ten minutes)
// and the next message goes out.
struct ErrorCase {
    const char* name;
    bool atPrompt;
    const char* answer;
};

class LinkErrorTest : public LinkTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LinkErrorTest, ErrorAnswerFailsTheMessageAtOnce) {
    timings_.promptMs = 600000;
    timings_.submitMs = 600000;
    auto& modem = startPort();
    if (GetParam().atPrompt)
        modem.refusePrompts(1, GetParam().answer);
    else
        modem.failSubmits(1, GetParam().answer);
    queueMessages({"13800000004", "13800000005"}, "hello");
    waitForResults(2);

    const auto rows = queueRows();
    EXPECT_EQ(rows[0].dataType, 2);
    EXPECT_EQ(rows[0].sendCount, 1);
    EXPECT_EQ(rows[1].dataType, 3);
    EXPECT_EQ(entry(5).failCount.load(), 1);
    const auto failed = sink_.records<DataMag::SmsInfoData>(WM_SMS_FAILED);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].Mobile, "13800000004");
    EXPECT_EQ(failed[0].DataType, 2);
    EXPECT_EQ(table("SELECT FailCount FROM ComPort WHERE \"Index\" = 5")[0][0], "1");
}

INSTANTIATE_TEST_SUITE_P(Answers, LinkErrorTest,
                         ::testing::Values(ErrorCase{"PromptError", true, "ERROR"},
                                           ErrorCase{"PromptCme", true, "+CME ERROR: 10"},
                                           ErrorCase{"SubmitCms", false, "+CMS ERROR: 500"},
                                           ErrorCase{"SubmitError", false, "ERROR"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LinkTest, SilentModemFailsEachMessageAfterTheTimeOutAndGoesOn) {
    timings_.promptMs = 300;
    timings_.listingMs = 300;
    auto& modem = startPort();
    modem.setSilent(true);
    queueMessages({"13800000006", "13800000007"}, "hello");
    waitForResults(2);
    EXPECT_EQ(countCommands(modem.commands(), "AT+CMGS="), 2);
    for (const Row& row : queueRows())
        EXPECT_EQ(row.dataType, 2);
    EXPECT_EQ(sink_.count(WM_SMS_FAILED), 2u);
}

TEST_F(LinkTest, GarbageBetweenAnswersIsIgnored) {
    addSimulatedPort(5).setGarbage(true, 7);
    queueMessages(numbers(5, 13800000100), "hello");
    startWorkers();
    run(5);
    waitForResults(5);
    EXPECT_EQ(sink_.count(WM_SMS_SENT), 5u);
    EXPECT_EQ(simulator(5).acceptedPdus().size(), 5u);
}

// A modem fresh from power-up echoes every command and PDU back: the link
// reads past the echoes to the answers, sends, and stores what the SIM holds.
TEST_F(LinkTest, ModemThatEchoesCommandsSendsAndReceivesAsOneThatDoesNot) {
    auto& modem = addSimulatedPort(5);
    modem.setEcho(true);
    ModemSim::DeliverParams params;
    params.sender = "8613912345678";
    params.time = {2024, 3, 4, 5, 6, 7, 32};
    modem.storeSimMessage(ModemSim::buildDeliverPdu(params, "回声"), 0);
    queueMessages({"13800000001"}, repeated("中", 71)); // two parts
    queueMessages({"13800000002", "13800000003"}, "hello");
    startWorkers();
    run(5);
    waitForResults(3);
    EXPECT_EQ(sink_.count(WM_SMS_SENT), 3u);
    EXPECT_EQ(sink_.count(WM_SMS_FAILED), 0u);
    const auto pdus = modem.acceptedPdus();
    ASSERT_EQ(pdus.size(), 4u);
    for (const auto& pdu : pdus)
        EXPECT_TRUE(ModemSim::SubmitPdu::parse(pdu).valid) << pdu;
    for (const Row& row : queueRows())
        EXPECT_EQ(row.dataType, 3) << row.mobile;
    ASSERT_TRUE(modem.waitForCommand("AT+CMGD=1", 30s)); // deleted once stored
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData"),
              (std::vector<std::vector<std::string>>{{"回声"}}));
}

TEST_F(LinkTest, UnpluggedModemIsRetriedUntilStoppedWithoutFailingTheQueue) {
    timings_.reconnectFirstMs = 200;
    timings_.reconnectMaxMs = 400;
    auto& modem = addSimulatedPort(5, 360000); // 10 ms a message
    queueMessages(numbers(200, 13800001000), "hello");
    startWorkers();
    run(5);
    ASSERT_TRUE(modem.waitForAcceptedPdus(3, 30s));
    modem.unplug();
    ASSERT_TRUE(waitForStates(5, 4)); // gone, then retrying
    stop(5);                          // the operator's stop ends the retries
    // Stopped at once (1), then the loop ended (1 again).
    std::vector<long> states;
    for (int i = 0; i < 300; ++i) {
        states = sink_.states(&entry(5));
        if (states.size() >= 2 && states[states.size() - 1] == 1 && states[states.size() - 2] == 1)
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(std::vector<long>(states.begin(), states.begin() + 3), (std::vector<long>{2, 3, 8}));
    EXPECT_EQ(states.back(), 1);
    // At most the message cut off failed (interrupted); the rest still wait.
    const std::size_t failed = queueRows("DataType = 2").size();
    const std::size_t sent = queueRows("DataType = 3").size();
    const std::size_t accepted = modem.acceptedPdus().size();
    EXPECT_LE(failed, 1u);
    EXPECT_LE(sent, accepted);
    EXPECT_GE(sent + failed, accepted);
    EXPECT_EQ(queueRows("DataType = 0").size(), 200u - sent - failed);
    EXPECT_NE(logText().find("comport5"), std::string::npos);
    EXPECT_NE(logText().find("is gone"), std::string::npos);
}

// A start while the loop runs changes nothing; one that comes while the loop
// winds down after a stop is kept and runs the loop again once it has ended.
TEST_F(LinkTest, StartRequestWhileWindingDownRunsTheLoopAgainOnceItEnds) {
    auto& modem = startPort();
    run(5); // the loop is running
    // The request is handled inside a wait; two more commands mean one wait went by.
    ASSERT_TRUE(modem.waitForCommands(modem.commands().size() + 2, 30s));
    EXPECT_EQ(sink_.states(&entry(5)), std::vector<long>{2});

    modem.setAnswerDelay("AT+CMGL", 1500ms); // keeps the link in its listings
    const auto listings = static_cast<std::size_t>(countCommands(modem.commands(), "AT+CMGL=0"));
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s, listings + 1)); // now in a slow listing
    stop(5);
    ASSERT_TRUE(waitForStates(5, 2)); // stopped at once, still winding down
    run(5);                           // kept while the cycle finishes
    ASSERT_TRUE(waitForStates(5, 3)); // the loop ended and started again
    ASSERT_TRUE(modem.waitForCommand("AT+CNMI=2,2,0,1,1", 30s, 2)); // initialised anew
    stop(5);
    ASSERT_TRUE(waitForStates(5, 5));
    EXPECT_EQ(sink_.states(&entry(5)), (std::vector<long>{2, 1, 2, 1, 1}));
}

TEST_F(LinkTest, StopDuringInitialisationIsNotLost) {
    auto& modem = addSimulatedPort(5);
    modem.setAnswerDelay("AT+CMGL", 1000ms);
    queueMessages({"13800000009"}, "hello");
    startWorkers();
    run(5);
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=1", 30s));
    stop(5);
    ASSERT_TRUE(waitForStates(5, 3));
    EXPECT_EQ(sink_.states(&entry(5)), (std::vector<long>{2, 1, 1}));
    // Initialisation finished, then the port closed without a cycle.
    EXPECT_EQ(modem.commands().back(), "AT+CMGL=0");
    EXPECT_EQ(countCommands(modem.commands(), "AT+CMGS"), 0);
    EXPECT_EQ(queueRows()[0].dataType, 0);
}

TEST_F(LinkTest, StopDuringIdleWaitEndsAfterTheFollowingListing) {
    timings_.idleMs = 1500;
    auto& modem = startPort();
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=1", 30s, 2)); // the first cycle's listing
    stop(5);
    ASSERT_TRUE(waitForStates(5, 2, 5s)); // stopped at once
    ASSERT_TRUE(waitForStates(5, 3));     // and the loop has ended
    const auto commands = modem.commands();
    // After the first cycle (six init commands, the health poll's five and
    // its listings) at most one more listing; nothing was sent.
    EXPECT_LE(commands.size(), 15u);
    EXPECT_EQ(commands.back(), "AT+CMGL=1");
    EXPECT_EQ(countCommands(commands, "AT+CMGS"), 0);
    // The port is closed again: the device can be opened.
    Engine::SerialPort probe;
    EXPECT_EQ(probe.openDevice(modem.devicePath(), 115200), Engine::SerialPort::OpenResult::Opened);
}

TEST_F(LinkTest, PortThatCannotBeOpenedReportsStartedThenStopped) {
    addPortRow(7, 100);
    settings_->setItemValue("Comport7Device", (dir() / "no-such-device").string());
    addPortRow(0, 100); // no port at all: nothing is opened
    startWorkers();
    // A missing device is reported (4, open failed) between start and stop.
    const std::map<int, std::vector<long>> expected{{7, {2, 4, 1}}, {0, {2, 1}}};
    for (int port : {7, 0}) {
        run(port);
        ASSERT_TRUE(waitForStates(port, expected.at(port).size()));
        EXPECT_EQ(sink_.states(&entry(port)), expected.at(port)) << port;
        EXPECT_EQ(entry(port).runFlag.load(), 0) << port;
        EXPECT_NE(logText().find("connect comport" + std::to_string(port) + " bitpersecond=115200"),
                  std::string::npos);
    }
    EXPECT_NE(logText().find("comport7 (" + (dir() / "no-such-device").string() +
                             ") cannot be opened: missing"),
              std::string::npos);
}

TEST_F(LinkTest, ShutdownBeforeThePduIsWrittenHandsTheMessageBack) {
    timings_.promptMs = 600000;
    auto& modem = startPort();
    modem.setAnswerDelay("AT+CMGS", 600s); // the prompt does not come
    queueMessages({"13800000008"}, "hello");
    const std::string command =
        Engine::sendMessageCommand(Engine::submitLength(Engine::encodeSubmitPdus(
            "13800000008", "hello", [] { return 1; }, Engine::submitOptionsFromSettings())));
    ASSERT_TRUE(modem.waitForCommand(command, 30s));
    manager_->stopAll(); // returns once the worker has ended
    const auto rows = queueRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].dataType, 0) << "nothing left for the modem: still waiting";
    EXPECT_EQ(rows[0].sendCount, 0);
    EXPECT_TRUE(modem.acceptedPdus().empty());
}

} // namespace
