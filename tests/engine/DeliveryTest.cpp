// Delivery reports matched to the parts they report on, the modem's health
// deciding whether a port claims, and the per-port daily limit.

#include "EngineFixture.h"
#include "engine/ModemHealth.h"
#include "engine/PortState.h"
#include "facade/DeliveryOp.h"
#include "modemsim/PduBuilder.h"
#include "recstore/DeliveryStore.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace {

using Engine::WM_DELIVERY_CHANGED;
using Engine::WM_SMS_FAILED;
using Engine::WM_SMS_SENT;

// The cast expects a count of zero or more; a negative one would turn into a huge size and make
// the string constructor throw.
std::string repeated(char c, int times) {
    return std::string(static_cast<std::size_t>(times), c);
}

// Tests prepare simulated modems with startPort, queue messages, and call runAll last. From then
// on the port workers act on their own threads, so outcomes are awaited by polling the database,
// the notices in sink_ or the modem's command record instead of being read at once.
class DeliveryTest : public EngineFixture {
protected:
    // The base class goes first because the clock function captures this fixture and port threads
    // may still call it. Resetting it afterwards keeps a later test from calling into a destroyed
    // fixture.
    void TearDown() override {
        EngineFixture::TearDown();
        DeliveryOp::setClock({});
    }

    // A clock the test moves; it lives as long as the fixture, so the port
    // threads may read it until TearDown has stopped them.
    std::atomic<std::int64_t>& useTestClock(std::int64_t start) {
        // The start value is stored before the function is installed, so no reader sees the
        // initial 0.
        clock_ = start;
        DeliveryOp::setClock([this] { return clock_.load(); });
        return clock_;
    }

    // Atomic because the test thread moves it while port threads read it.
    std::atomic<std::int64_t> clock_{0};

    // Adds the simulator but runs no worker. References, report plans, PINs and failures can
    // therefore be set before the port sends its first command, as long as that happens before
    // runAll.
    ModemSim::ModemSimulator& startPort(int port) {
        auto& modem = addSimulatedPort(port);
        return modem;
    }

    // Ports are started one after another, each waited for before the next, so the first may
    // already be sending when the last one starts. A failed ASSERT here leaves this helper but not
    // the test that called it.
    void runAll(std::initializer_list<int> ports) {
        startWorkers();
        for (int port : ports) {
            run(port);
            ASSERT_TRUE(simulator(port).waitForCommand("AT+CIMI", 30s)); // the health poll ran
        }
    }

    // Waits until the query's rows are the expected ones.
    bool waitForTable(const std::string& sql, const std::vector<std::vector<std::string>>& expected,
                      std::chrono::seconds timeout = 60s) {
        // The steady clock keeps the timeout independent of the test clock and of changes to the
        // system time.
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            // Cells are compared as text and rows in order, so a query with several rows needs an
            // ORDER BY.
            if (table(sql) == expected)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        // A timeout records no failure by itself; the caller has to check the result or compare
        // the table again.
        return false;
    }

    // Meant for queries giving one row with one number: a count of 60 is compared with the single
    // cell "60".
    bool waitForCount(const std::string& sql, int count, std::chrono::seconds timeout = 60s) {
        return waitForTable(sql, {{std::to_string(count)}}, timeout);
    }
};

TEST(ModemHealthAnswers, ParsedAsModemsWriteThem) {
    using Engine::ModemHealth;
    EXPECT_EQ(ModemHealth::signalOf("\r\n+CSQ: 24,99\r\n\r\nOK\r\n"), 24);
    // An answer without a +CSQ line gives no value, which stays distinct from a signal of 0.
    EXPECT_EQ(ModemHealth::signalOf("\r\nOK\r\n"), std::nullopt);
    // The registration state is the second number: "0,5" gives 5, and in the longer form below
    // "2,1,..." gives 1 with the quoted fields ignored.
    EXPECT_EQ(ModemHealth::registrationOf("\r\n+CREG: 0,5\r\n\r\nOK\r\n"), 5);
    EXPECT_EQ(ModemHealth::registrationOf("+CREG: 2,1,\"1A2B\",\"01C3\"\r\n"), 1);
    EXPECT_EQ(ModemHealth::operatorOf("+COPS: 0,0,\"CHINA MOBILE\"\r\n"), "CHINA MOBILE");
    EXPECT_EQ(ModemHealth::operatorOf("+COPS: 0\r\n"), "");
    EXPECT_EQ(ModemHealth::simStateOf("\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n"), "SIM PIN");
    // The IMSI comes without a "+" prefix, so it has to be recognised as the bare line of digits
    // between the echoes of line ends and the OK.
    EXPECT_EQ(ModemHealth::imsiOf("\r\n460001234567890\r\n\r\nOK\r\n"), "460001234567890");
    EXPECT_EQ(Engine::HealthNotice{}.dbm(), 0); // 99: unknown
}

// The reports for the 50-message scenario, by the number's last two digits.
std::vector<int> plannedReports(int index, int part) {
    // The values are status bytes of delivery reports: 0x00 is delivered, 0x20 and 0x21 mean the
    // network is still trying, 0x41, 0x45 and 0x60 are final failures. The list holds the reports
    // one part gets, in sequence; an empty list means none arrives.
    switch (index) {
    case 0: // two parts: the second fails
        return {part == 1 ? 0x00 : 0x45};
    case 1:
        return {0x41};
    case 2:
        // A temporary status followed by a final one: the message must end as failed with the
        // later code.
        return {0x20, 0x60};
    case 3: // two parts: only the first is reported
        return part == 1 ? std::vector<int>{0x00} : std::vector<int>{};
    case 4:
        return {};
    case 5: // two parts: the first stays "still trying"
        return {part == 1 ? 0x21 : 0x00};
    default:
        // Reached by 7, 14, 21, 28, 35, 42 and 49, which pass through "still trying" before they
        // are delivered.
        if (index % 7 == 0)
            return {0x20, 0x00};
        return {0x00};
    }
}

TEST_F(DeliveryTest, ReportsInAnyOrderGiveEachMessageItsDeliveryState) {
    // The last two digits of the number select the plan: 13900000007 gives index 7. This works
    // with or without a country code in front.
    auto plan = [](const std::string& destination, int part, int) {
        return plannedReports(std::stoi(destination.substr(destination.size() - 2)), part);
    };
    // Reports are held back so that none can arrive while parts are still being sent and recorded.
    for (int port : {5, 6}) {
        auto& modem = startPort(port);
        modem.setReportPlan(plan);
        modem.holdReports(true);
    }
    // Ten two-part messages first, then forty of one part.
    queueMessages(numbers(10, 13900000000), repeated('a', 161)); // two 7-bit parts
    // The numbers continue where the first batch ended, so the endings 00 to 49 each occur once.
    queueMessages(numbers(40, 13900000010), "short");
    runAll({5, 6});
    ASSERT_TRUE(sink_.waitForTotal({WM_SMS_SENT, WM_SMS_FAILED}, 50, 120s));
    // Ten messages of two parts and forty of one make 60 rows. A report released before its part
    // is recorded would find nothing to match.
    ASSERT_TRUE(waitForCount("SELECT COUNT(*) FROM SentPart", 60));
    simulator(5).releaseHeldReports(11);
    simulator(6).releaseHeldReports(29);

    std::vector<std::vector<std::string>> expected;
    // Builds the final rows in queue order: 0 is pending, 1 delivered, 2 failed and 3 still
    // trying.
    for (int i = 0; i < 50; ++i) {
        std::string state = "1";
        std::string code;
        if (i == 0 || i == 1 || i == 2) {
            state = "2";
            // The code is stored as decimal text, so 0x45 becomes "69", 0x41 "65" and 0x60 "96".
            code = std::to_string(i == 0 ? 0x45 : i == 1 ? 0x41 : 0x60);
        } else if (i == 3 || i == 4) {
            // Message 3 has one part delivered and one never reported, so it stays pending: a
            // message counts as delivered when all its parts are.
            state = "0";
        } else if (i == 5) {
            // One part still being tried outweighs the other part's delivery.
            state = "3";
        }
        expected.push_back({std::to_string(13900000000LL + i), state, code});
    }
    const std::string sql = "SELECT Mobile, Delivery, DeliveryCode FROM SmsQueueData ORDER BY ID";
    // The result is dropped on purpose; the comparison that follows prints the differing rows if
    // the wait timed out.
    waitForTable(sql, expected);
    EXPECT_EQ(table(sql), expected);

    // Every report row names its message; the daemon and window get one notice per change.
    EXPECT_EQ(table("SELECT COUNT(*) FROM SmsStatus WHERE QueueID IS NULL"),
              (std::vector<std::vector<std::string>>{{"0"}}));
    EXPECT_EQ(table("SELECT COUNT(*) FROM SmsStatus s JOIN SmsQueueData q ON q.ID = s.QueueID "
                    "WHERE q.Mobile <> s.Mobile"),
              (std::vector<std::vector<std::string>>{{"0"}}));
    int deliveredNotices = 0;
    for (const auto& notice : sink_.records<Engine::DeliveryNotice>(WM_DELIVERY_CHANGED))
        if (notice.state == DataMag::DeliveryDelivered)
            ++deliveredNotices;
    // Of the 50 messages, those with index 0 to 5 never reach delivered, leaving 44. A two-part
    // message counts once although both its parts are reported.
    EXPECT_EQ(deliveredNotices, 44);
}

TEST_F(DeliveryTest, ReportAfterTheReferenceWrapsMatchesTheNewestPart) {
    auto& modem = startPort(5);
    // The reference is a single byte, so 255 is followed by 0.
    modem.setNextReference(254); // the five messages get 254, 255, 0, 1, 2
    // Reference 2 belongs to the fifth message, the one report the modem sends here. The two rows
    // inserted by hand take IDs 1 and 2, so the fifth queued message has ID 7.
    modem.setReportPlan([](const std::string&, int, int reference) {
        return reference == 2 ? std::vector<int>{0x00} : std::vector<int>{};
    });
    // An older message to the same number with reference 2, an hour ago, and
    // one with it beyond the matching window.
    exec("INSERT INTO SmsQueueData (Mobile, Message, DataType, Delivery) VALUES "
         "('13700000001', 'old', 3, 0), ('13700000001', 'older', 3, 0)");
    const long long now = static_cast<long long>(std::time(nullptr));
    exec("INSERT INTO SentPart (QueueID, PartNumber, PartCount, Port, Reference, Mobile, SentTime) "
         "VALUES (1, 1, 1, 5, 2, '13700000001', " +
         std::to_string(now - 3600) + "), (2, 1, 1, 5, 2, '13700000001', " +
         std::to_string(now - DataMag::kDeliveryWindowSeconds - 60) + ")");
    // All five go to the number of the older rows, so port, number and reference fit both message
    // 1 and message 7, and the send time has to decide.
    queueMessages(std::vector<std::string>(5, "13700000001"), "wrap");
    runAll({5});
    ASSERT_TRUE(sink_.waitForCount(WM_DELIVERY_CHANGED, 6, 60s)); // five pending, one delivered
    EXPECT_TRUE(
        waitForTable("SELECT ID, Delivery FROM SmsQueueData WHERE Delivery = 1", {{"7", "1"}}));
    // The older one is untouched; the one beyond the window has expired.
    EXPECT_EQ(table("SELECT ID, Delivery FROM SmsQueueData WHERE ID <= 2"),
              (std::vector<std::vector<std::string>>{{"1", "0"}, {"2", "4"}}));
    EXPECT_EQ(table("SELECT Reference FROM SentPart WHERE QueueID > 2 ORDER BY QueueID"),
              (std::vector<std::vector<std::string>>{{"254"}, {"255"}, {"0"}, {"1"}, {"2"}}));
    // The report itself is stored after its match is posted.
    EXPECT_TRUE(waitForTable("SELECT QueueID FROM SmsStatus", {{"7"}}));
}

TEST_F(DeliveryTest, ReportKeptOnTheSimIsMatchedFromTheListingAndDeleted) {
    auto& modem = startPort(5);
    // Fixes the reference the message will get, so the report built by hand below can name it.
    modem.setNextReference(40);
    queueMessages({"13800000077"}, "listed");
    runAll({5});
    ASSERT_TRUE(sink_.waitForCount(WM_SMS_SENT, 1, 60s));
    ModemSim::StatusReportParams report;
    // The report carries the country code while the queue holds the number without it; the match
    // has to bridge that, and the stored row shows the short form.
    report.recipient = "8613800000077";
    report.messageReference = 40;
    report.status = 0x00;
    const int index = modem.storeSimMessage(ModemSim::buildStatusReportPdu(report), 0);
    EXPECT_TRUE(waitForTable("SELECT Delivery FROM SmsQueueData", {{"1"}}));
    EXPECT_TRUE(waitForTable("SELECT QueueID, Mobile FROM SmsStatus", {{"1", "13800000077"}}));
    // Removal from the SIM is awaited separately, since the rows can be visible before the delete
    // command is sent.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (modem.deleteCount(index) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(modem.deleteCount(index), 1);
    // A report found in the SIM listing must not also be stored as a received message.
    EXPECT_EQ(table("SELECT COUNT(*) FROM ReceiveMsgData"),
              (std::vector<std::vector<std::string>>{{"0"}}));
}

TEST_F(DeliveryTest, ReportForNoSentPartIsStoredWithoutAMessage) {
    auto& modem = startPort(5);
    runAll({5});
    ModemSim::StatusReportParams report;
    report.recipient = "8613600000009";
    // Nothing was queued, so no sent part can have this reference.
    report.messageReference = 17;
    modem.injectStatusReport(ModemSim::buildStatusReportPdu(report));
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_STATUS_REPORT, 1, 30s));
    settle(5);
    EXPECT_EQ(table("SELECT Mobile, QueueID IS NULL FROM SmsStatus"),
              (std::vector<std::vector<std::string>>{{"13600000009", "1"}}));
    EXPECT_EQ(sink_.count(WM_DELIVERY_CHANGED), 0u);
}

TEST_F(DeliveryTest, MessagesWithoutAFinalReportExpireAfterTheWindow) {
    auto& clock = useTestClock(static_cast<std::int64_t>(std::time(nullptr)));
    timings_.healthMs = 100; // the idle link expires overdue messages when it reads the modem
    auto& modem = startPort(5);
    // The first number ends at "still trying" (3) and the second gets no report (0), so expiry is
    // checked from both open states.
    modem.setReportPlan([](const std::string& destination, int, int) {
        return destination.back() == '1' ? std::vector<int>{0x20} : std::vector<int>{};
    });
    queueMessages({"13500000001", "13500000002"}, "x");
    runAll({5});
    // Both states must be in place before the clock moves, or a message could expire before its
    // report was handled.
    ASSERT_TRUE(waitForTable("SELECT Delivery FROM SmsQueueData ORDER BY ID", {{"3"}, {"0"}}));
    // The clock stands still until here, so this puts both messages one second past the window.
    clock += DataMag::kDeliveryWindowSeconds + 1;
    EXPECT_TRUE(waitForTable("SELECT Delivery FROM SmsQueueData ORDER BY ID", {{"4"}, {"4"}}));
}

TEST_F(DeliveryTest, PortOffTheNetworkStopsClaimingAndResumesWhenRegisteredAgain) {
    auto& first = startPort(5);
    auto& second = startPort(6);
    // Slower answers stretch the 40 sends, so port 5 loses the network while messages are still
    // waiting.
    for (auto* modem : {&first, &second})
        modem->setAnswerDelay(ModemSim::ModemSimulator::kPduAnswer, 30ms);
    queueMessages(numbers(40, 13300000000), "net");
    runAll({5, 6});
    ASSERT_TRUE(first.waitForAcceptedPdus(3, 60s));
    first.setRegistration(0);
    ASSERT_TRUE(sink_.waitForTotal({WM_SMS_SENT, WM_SMS_FAILED}, 40, 120s));
    // Taken once all 40 have an outcome, so it also serves as the baseline for the four messages
    // sent after the network returns.
    const std::size_t firstSent = first.acceptedPdus().size();
    // At most the message in flight when the network went failed.
    EXPECT_LE(sink_.count(WM_SMS_FAILED), 1u);
    // Accepted by either modem or failed, the outcomes add up to 40: none is lost or sent twice.
    EXPECT_EQ(second.acceptedPdus().size() + firstSent + sink_.count(WM_SMS_FAILED), 40u);
    EXPECT_GE(second.acceptedPdus().size(), 20u);
    // Exactly two entries: repeated polls that find the port still unregistered post no further
    // state.
    EXPECT_EQ(sink_.states(&entry(5)),
              (std::vector<long>{2, static_cast<long>(Engine::PortState::NotRegistered)}));

    first.setRegistration(1);
    ASSERT_TRUE(waitForStates(5, 3));
    EXPECT_EQ(sink_.states(&entry(5)).back(), static_cast<long>(Engine::PortState::Running));
    queueMessages(numbers(4, 13300000100), "back", 5);
    ASSERT_TRUE(first.waitForAcceptedPdus(firstSent + 4, 60s));
    const std::string log = logText();
    const std::string reason = "not registered on the network";
    EXPECT_EQ(log.find(reason), log.rfind(reason)) << "the reason is logged once";
}

TEST_F(DeliveryTest, SimAskingForAPinIsUnlockedFromTheSetting) {
    auto& modem = startPort(5);
    modem.requirePin("4321");
    settings_->setItemValue("Comport5Pin", "4321");
    queueMessages({"13200000001"}, "pin");
    runAll({5});
    ASSERT_TRUE(sink_.waitForCount(WM_SMS_SENT, 1, 60s));
    EXPECT_TRUE(modem.pinEntered());
    // The message has already been sent, so the command is in the modem's record and a short wait
    // is enough.
    EXPECT_TRUE(modem.waitForCommand("AT+CPIN=\"4321\"", 1s));
    settle(5);
    EXPECT_EQ(logText().find("4321"), std::string::npos) << "the PIN is never logged";
}

TEST_F(DeliveryTest, SimAskingForAPinWithoutTheSettingDoesNotClaim) {
    auto& modem = startPort(5);
    modem.requirePin("4321");
    queueMessages({"13200000001"}, "pin");
    runAll({5});
    ASSERT_TRUE(waitForStates(5, 2));
    EXPECT_EQ(sink_.states(&entry(5)).back(), static_cast<long>(Engine::PortState::NotRegistered));
    ASSERT_TRUE(modem.waitForCommand("AT+CPIN?", 30s, 3)); // it keeps looking
    EXPECT_EQ(modem.acceptedPdus().size(), 0u);
    // The message is still waiting, not claimed and not failed, so it can go out once a port is
    // able to send.
    EXPECT_EQ(queueRows()[0].dataType, DataMag::SmsWaiting);
    EXPECT_NE(logText().find("asks for a PIN and none is set"), std::string::npos);
}

TEST_F(DeliveryTest, PinTheSimRefusedIsNotSentAgain) {
    auto& modem = startPort(5);
    modem.requirePin("4321");
    settings_->setItemValue("Comport5Pin", "7390");
    runAll({5});
    // Four state queries give the port several chances to repeat the refused PIN.
    ASSERT_TRUE(modem.waitForCommand("AT+CPIN?", 30s, 4)); // several polls later
    EXPECT_TRUE(modem.waitForCommand("AT+CPIN=\"7390\"", 1s));
    const auto commands = modem.commands();
    // Exactly one attempt matters because a SIM locks itself after a few wrong PINs.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+CPIN=\"7390\""), 1);
    EXPECT_NE(logText().find("the SIM refused the PIN of the settings"), std::string::npos);
    EXPECT_EQ(logText().find("7390"), std::string::npos);
}

// Local time of the test day at hour:minute, as seconds since the epoch.
std::int64_t localTime(int dayOffset, int hour, int minute) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    // The day may run past the end of the month; mktime carries it over, so 31 January plus one
    // becomes 1 February.
    local.tm_mday += dayOffset;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    // Lets mktime work out whether daylight saving applies on the target day.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

TEST_F(DeliveryTest, DailyLimitStopsThePortUntilMidnight) {
    // Ten minutes before midnight, so a small step of the clock reaches the next day.
    auto& clock = useTestClock(localTime(0, 23, 50));
    auto& modem = startPort(5);
    settings_->setItemValue("Comport5DailyLimit", "5");
    queueMessages(numbers(8, 13100000000), "limit");
    runAll({5});
    ASSERT_TRUE(modem.waitForAcceptedPdus(5, 60s));
    const std::string reason = "reached its daily limit of 5";
    // The fifth message is accepted before the port finds itself at the limit, so the log line has
    // to be waited for.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (logText().find(reason) == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    ASSERT_NE(logText().find(reason), std::string::npos);
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s, 4)); // a few idle rounds later
    EXPECT_EQ(modem.acceptedPdus().size(), 5u);
    EXPECT_EQ(DeliveryOp::sentToday(5), 5);

    // One minute past midnight: the count starts again and the remaining three of the eight
    // messages fit under the limit of 5.
    clock = localTime(1, 0, 1);
    ASSERT_TRUE(modem.waitForAcceptedPdus(8, 60s));
    // The modem accepts a message before its part is recorded, so all eight rows are awaited
    // before today's count is read.
    EXPECT_TRUE(waitForCount("SELECT COUNT(*) FROM SentPart", 8));
    // Five of the eight parts belong to the previous day.
    EXPECT_EQ(DeliveryOp::sentToday(5), 3);
}

TEST_F(DeliveryTest, FailedMessageIsRetriedOnTheOtherPortUpToTheCount) {
    auto& clock = useTestClock(static_cast<std::int64_t>(std::time(nullptr)));
    // Two retries on top of the first try, so a message is sent at most three times.
    settings_->setItemValue("AutoRetryCount", "2");
    auto& first = startPort(5);
    auto& second = startPort(6);
    first.failSubmits(ModemSim::ModemSimulator::kAlways, "+CMS ERROR: 38");
    second.setRegistration(0); // running, but it cannot send yet
    queueMessages({"13000000001"}, "retry");
    queueMessages({"12a45"}, "a number the codec refuses");
    runAll({5, 6});
    // One failure is the first try of message 1, the other the refused number of message 2.
    ASSERT_TRUE(sink_.waitForCount(WM_SMS_FAILED, 2, 60s));
    clock += RetryScheduler::kDefaultDelaySeconds; // the first port alone tries again
    ASSERT_TRUE(sink_.waitForCount(WM_SMS_FAILED, 3, 60s));
    // After two failed tries the message is back in the queue (DataType 0) with its last retry
    // left.
    EXPECT_TRUE(
        waitForTable("SELECT SendCount, DataType FROM SmsQueueData WHERE ID = 1", {{"2", "0"}}));

    second.setRegistration(1);
    ASSERT_TRUE(waitForStates(6, 3)); // running, not registered, running again
    // The second retry falls due only now, when port 6 is registered and can take it.
    clock += RetryScheduler::kDefaultDelaySeconds;
    ASSERT_TRUE(sink_.waitForCount(WM_SMS_SENT, 1, 60s));
    EXPECT_EQ(second.acceptedPdus().size(), 1u);
    EXPECT_TRUE(waitForTable("SELECT ID, SendCount, DataType FROM SmsQueueData ORDER BY ID",
                             {{"1", "3", "3"}, {"2", "0", "2"}}))
        << "sent on the third try; the refused number fails at its claim, untried, and is not "
           "retried";
}

TEST_F(DeliveryTest, WithoutAutoRetryAFailedMessageWaitsForTheOperator) {
    auto& clock = useTestClock(static_cast<std::int64_t>(std::time(nullptr)));
    auto& modem = startPort(5);
    // Just the first submit fails, so an unwanted retry would succeed and show up in the accepted
    // messages checked at the end.
    modem.failSubmits(1, "+CMS ERROR: 38");
    queueMessages({"13000000001"}, "once");
    runAll({5});
    ASSERT_TRUE(sink_.waitForCount(WM_SMS_FAILED, 1, 60s));
    clock += 3600;
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s, 4)); // idle rounds after the failure
    // One try and DataType 2: the message stays failed and is not put back in the queue.
    EXPECT_EQ(table("SELECT SendCount, DataType FROM SmsQueueData"),
              (std::vector<std::vector<std::string>>{{"1", "2"}}));
    EXPECT_EQ(modem.acceptedPdus().size(), 0u);
}

} // namespace
