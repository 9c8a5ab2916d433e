// Messages and status reports that a modem delivers or keeps on its SIM:
// stored, posted to the window and uploaded as the port's replies.

#include "EngineFixture.h"
#include "TestHttpServer.h"
#include "engine/IncomingHandling.h"
#include "modemsim/PduBuilder.h"

#include <set>
#include <thread>

namespace {

using Engine::WM_REPLY_RECEIVED;
using Engine::WM_STATUS_REPORT;
using Table = std::vector<std::vector<std::string>>;

// One constant feeds the setting, the expected request body and the search of the log, so the
// three cannot drift apart.
const std::string kKey = "0123456789abcdef0123456789abcdef";
// Ordering by ID gives the rows in the order they were stored, which lets a test compare the whole
// table at once.
const char* const kReplyColumns =
    "SELECT Mobile, Message, ReceiveTime, BandMobile, UserID FROM ReceiveMsgData ORDER BY ID";

// The date and time come back as ReceiveTime "2024-03-04 05:06:07". Senders are given with a
// leading 86, which the stored number no longer has: 8613912345678 becomes 13912345678.
ModemSim::DeliverParams deliverFrom(const std::string& sender) {
    ModemSim::DeliverParams params;
    params.sender = sender;
    params.time = {2024, 3, 4, 5, 6, 7, 32};
    return params;
}

class IncomingTest : public EngineFixture {
protected:
    // Port 3 with MobileNo 5678 and UserID u1, replies uploaded to the server.
    ModemSim::ModemSimulator& startPort(const std::string& userId = "u1") {
        auto& modem = addSimulatedPort(3, 3600000, "5678", userId);
        settings_->setItemValue("ReplyUploadUrl", server_.url("/internal/OstrelInternalApi.aspx"));
        settings_->setItemValue("ReplyUploadKey", kKey);
        startWorkers();
        run(3);
        // These are EXPECTs because an ASSERT returns without a value and cannot be used in a
        // function that returns a reference. A failed wait therefore lets the test run on, and the
        // log and commands are printed to show how far the port came.
        EXPECT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s)) << logText();
        // The modem's health is read after initialisation; then the port idles.
        EXPECT_TRUE(sink_.waitForCount(Engine::WM_MODEM_HEALTH, 1, 30s))
            << "log:\n"
            << logText() << "commands:\n"
            << ::testing::PrintToString(modem.commands());
        return modem;
    }

    // Polls for up to 30 s (300 times 100 ms) and reads the log file afresh each time, because
    // other threads are still writing to it.
    bool waitForLog(const std::string& text) const {
        for (int i = 0; i < 300; ++i) {
            if (logText().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // The post alone does not prove that the row is stored, so settle waits for the port's next
    // command. That needs the short default idle time; tests that set idleMs to 600000 wait for an
    // upload or a stop instead.
    void waitForReplies(std::size_t count) {
        ASSERT_TRUE(sink_.waitForCount(WM_REPLY_RECEIVED, count, 30s));
        settle(3);
    }

    // As a member it is destroyed only after TearDown has stopped the workers, so its address
    // stays valid while the ports run.
    TestHttpServer server_;
};

TEST_F(IncomingTest, DeliveredReplyIsStoredPostedAndUploaded) {
    auto& modem = startPort();
    modem.injectDeliver(ModemSim::buildDeliverPdu(deliverFrom("8613912345678"), "你好"));
    waitForReplies(1);

    EXPECT_EQ(table(kReplyColumns),
              (Table{{"13912345678", "你好", "2024-03-04 05:06:07", "5678", "u1"}}));
    const auto posted = sink_.records<DataMag::ReplyMessage>(WM_REPLY_RECEIVED);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Message, "你好");
    EXPECT_EQ(posted[0].BandMobile, "5678");

    ASSERT_TRUE(server_.waitForRequests(1, 30s));
    const auto request = server_.requests().at(0);
    EXPECT_EQ(request.target, "/internal/OstrelInternalApi.aspx");
    // The message goes out as percent-encoded GBK: 你 is C4 E3 and 好 is BA C3. The receive time
    // keeps its plain space, and the order of the fields is part of the comparison.
    EXPECT_EQ(request.body, "func=uploadcardreplymessage&key=" + kKey +
                                "&mobile=13912345678&destmobile=5678&clientid=u1"
                                "&receivetime=2024-03-04 05:06:07&message=%C4%E3%BA%C3");
}

TEST_F(IncomingTest, ReplyArrivingWhileIdleIsHandledAtOnce) {
    // Set before startPort, because startWorkers hands the timings to the ports.
    timings_.idleMs = 600000; // no listing comes to pick them up
    auto& modem = startPort();
    modem.injectDeliver(ModemSim::buildDeliverPdu(deliverFrom("8613912345678"), "马上到"));
    // Handled once initialisation has had its last answer; from here on the
    // port only idles, with no command and no answer on the line.
    ASSERT_TRUE(server_.waitForRequests(1, 30s));

    // A notice that arrives in two pieces is handled once it is whole.
    const std::string pdu = ModemSim::buildDeliverPdu(deliverFrom("8613912345678"), "到了");
    // The header carries the length from tpduLength, not the length of the hex line that follows
    // it.
    const std::string notice =
        "\r\n+CMT: ," + std::to_string(ModemSim::tpduLength(pdu)) + "\r\n" + pdu + "\r\n";
    modem.injectRaw(notice.substr(0, notice.size() / 2));
    // The first reply counts as one unsolicited write and this half as the second. Waiting for it
    // keeps the halves apart; otherwise both could arrive in one read and the split would not be
    // tested.
    ASSERT_TRUE(modem.waitForUnsolicitedWritten(2, 30s));
    modem.injectRaw(notice.substr(notice.size() / 2));
    ASSERT_TRUE(server_.waitForRequests(2, 30s)); // stored, then uploaded
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData ORDER BY ID"),
              (Table{{"马上到"}, {"到了"}}));
}

TEST_F(IncomingTest, ReplyIsStoredBeforeItsUploadIsAnswered) {
    server_.holdAnswers(true); // the service takes the request and says nothing
    auto& modem = startPort();
    modem.injectDeliver(ModemSim::buildDeliverPdu(deliverFrom("8613912345678"), "收到"));
    // The request is here while its answer is held back, so a row found now was stored without
    // waiting for the service.
    ASSERT_TRUE(server_.waitForRequests(1, 30s));
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData"), (Table{{"收到"}}));
    // Lets the held request finish before TearDown stops the workers.
    server_.holdAnswers(false);
}

TEST_F(IncomingTest, ReplyThatArrivedWhileIdleIsStoredWhenThePortStops) {
    timings_.idleMs = 600000; // the loop sits in its idle wait when the stop comes
    auto& modem = startPort();
    modem.injectDeliver(ModemSim::buildDeliverPdu(deliverFrom("8613912345678"), "晚安"));
    // This only shows that the modem has written the notice, not that the port has handled it. The
    // row is read after stopAll returns, so the stop itself must not lose the text.
    ASSERT_TRUE(modem.waitForUnsolicitedWritten(1, 30s));
    manager_->stopAll();
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData"), (Table{{"晚安"}}));
}

TEST_F(IncomingTest, LongReplyInThreePartsInAnyOrderIsUploadedOnceWhole) {
    auto& modem = startPort();
    ModemSim::ConcatParams concat;
    concat.reference = 9;
    // Nine characters at three a part give 第一段, 第二段 and 第三段.
    concat.unitsPerPart = 3;
    const auto parts = ModemSim::buildConcatenatedDeliverPdus(deliverFrom("8613912345678"),
                                                              "第一段第二段第三段", concat);
    ASSERT_EQ(parts.size(), 3u);
    // Delivered in one burst, the last part first.
    modem.injectRaw("\r\n+CMT: ," + std::to_string(ModemSim::tpduLength(parts[2])) + "\r\n" +
                    parts[2] + "\r\n\r\n+CMT: ," + std::to_string(ModemSim::tpduLength(parts[0])) +
                    "\r\n" + parts[0] + "\r\n");
    modem.injectDeliver(parts[1]);
    // Each part is posted as a reply of its own, the incomplete ones too, hence three posts for
    // one message.
    waitForReplies(3);

    const Table rows = table("SELECT Message FROM ReceiveMsgData ORDER BY ID");
    // The parts arrive as third, first, second. The first two arrivals leave the placeholder text,
    // and the row of the one that completes the set holds the joined text in its proper order.
    EXPECT_EQ(rows, (Table{{Engine::kIncompleteReplyText},
                           {Engine::kIncompleteReplyText},
                           {"第一段第二段第三段"}}));
    ASSERT_TRUE(server_.waitForRequests(1, 30s));
    EXPECT_EQ(server_.requests().size(), 1u);
    // B5 DA D2 BB is 第一 in GBK, so the single upload starts with the first part and not with a
    // placeholder.
    EXPECT_NE(server_.requests()[0].body.find("&message=%B5%DA%D2%BB"), std::string::npos);
}

TEST_F(IncomingTest, StatusReportIsStoredAndPostedWithIdMinusOne) {
    auto& modem = startPort();
    ModemSim::StatusReportParams report;
    report.recipient = "8613800138000";
    report.dischargeTime = {2024, 5, 6, 7, 8, 9, 32};
    report.status = 0x00;
    modem.injectStatusReport(ModemSim::buildStatusReportPdu(report));
    ASSERT_TRUE(sink_.waitForCount(WM_STATUS_REPORT, 1, 30s));
    settle(3);

    // The status byte 0x00 is stored as the two-character text "00", the discharge time becomes
    // ReceiveTime, and the recipient loses its 86.
    EXPECT_EQ(table("SELECT Mobile, Status, ReceiveTime FROM SmsStatus"),
              (Table{{"13800138000", "00", "2024-05-06 07:08:09"}}));
    const auto posted = sink_.records<DataMag::SmsStatus>(WM_STATUS_REPORT);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].ID, -1);
    EXPECT_EQ(posted[0].Status, "00");
}

TEST_F(IncomingTest, SimListingIsStoredUnpostedThenDeletedInOrder) {
    auto& modem = addSimulatedPort(3, 3600000, "5678", "");
    // Both messages are on the SIM before the workers start, so the listing made at start-up finds
    // them. They take the indexes 1 and 2, which the AT+CMGD commands name.
    modem.storeSimMessage(ModemSim::buildDeliverPdu(deliverFrom("8613911111111"), "one"), 0);
    modem.storeSimMessage(ModemSim::buildDeliverPdu(deliverFrom("8613922222222"), "two"), 0);
    startWorkers();
    run(3);
    ASSERT_TRUE(modem.waitForCommand("AT+CMGD=2", 30s)); // deleted after both were stored
    settle(3);

    EXPECT_EQ(table("SELECT Mobile, Message, BandMobile, UserID FROM ReceiveMsgData ORDER BY ID"),
              (Table{{"13911111111", "one", "5678", ""}, {"13922222222", "two", "5678", ""}}));
    // Replies read from the listing are stored without a post to the window, unlike those
    // delivered live.
    EXPECT_EQ(sink_.count(WM_REPLY_RECEIVED), 0u);
    const auto commands = modem.commands();
    const auto first = std::find(commands.begin(), commands.end(), "AT+CMGD=1");
    const auto second = std::find(commands.begin(), commands.end(), "AT+CMGD=2");
    // If AT+CMGD=1 had never been sent, first would be the end iterator and this comparison would
    // fail as well.
    EXPECT_LT(first, second);
    EXPECT_EQ(modem.deleteCounts(), (std::map<int, int>{{1, 1}, {2, 1}}));
    EXPECT_TRUE(modem.simMessages().empty());
    EXPECT_TRUE(server_.requests().empty()); // the port has no user id
}

TEST_F(IncomingTest, SimListingRepliesAreUploadedOnceEach) {
    auto& modem = addSimulatedPort(3, 3600000, "5678", "u1");
    modem.storeSimMessage(ModemSim::buildDeliverPdu(deliverFrom("8613911111111"), "one"), 0);
    modem.storeSimMessage(ModemSim::buildDeliverPdu(deliverFrom("8613922222222"), "two"), 1);
    settings_->setItemValue("ReplyUploadUrl", server_.url("/internal/OstrelInternalApi.aspx"));
    settings_->setItemValue("ReplyUploadKey", kKey);
    startWorkers();
    run(3);
    ASSERT_TRUE(server_.waitForRequests(2, 30s));
    ASSERT_TRUE(modem.waitForCommand("AT+CMGD=2", 30s));
    settle(3);

    // A multiset keeps duplicates, so a reply uploaded twice would show up, while the order of the
    // uploads does not matter.
    std::multiset<std::string> uploaded;
    for (const auto& request : server_.requests()) {
        const std::size_t at = request.body.find("&mobile=");
        ASSERT_NE(at, std::string::npos) << request.body;
        // Skips the 8 characters of "&mobile=" and takes the 11 digits of the number. The search
        // cannot hit destmobile, where the & stands before "dest".
        uploaded.insert(request.body.substr(at + 8, 11));
        EXPECT_NE(request.body.find("&destmobile=5678&clientid=u1"), std::string::npos);
    }
    EXPECT_EQ(uploaded, (std::multiset<std::string>{"13911111111", "13922222222"}));
}

TEST_F(IncomingTest, ListedMessageStaysOnTheSimUntilItIsStored) {
    // With the table renamed, storing a reply fails, while the port and the rest of the database
    // go on working.
    exec("ALTER TABLE ReceiveMsgData RENAME TO ReceiveMsgDataAway");
    auto& modem = addSimulatedPort(3);
    modem.storeSimMessage(ModemSim::buildDeliverPdu(deliverFrom("8613911111111"), "kept"), 0);
    startWorkers();
    run(3);
    // Listed at start and again after the first cycle, never deleted.
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s, 2));
    EXPECT_EQ(modem.deleteCount(1), 0);
    EXPECT_EQ(modem.simMessages().size(), 1u);
    EXPECT_NE(logText().find("not stored"), std::string::npos);

    exec("ALTER TABLE ReceiveMsgDataAway RENAME TO ReceiveMsgData");
    // The delete must follow the store, so once this command is seen the row can be read without a
    // further wait.
    ASSERT_TRUE(modem.waitForCommand("AT+CMGD=1", 30s));
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData"), (Table{{"kept"}}));
}

// Whatever the reply service does, the reply is stored.
struct UploadCase {
    const char* name;
    int status; // 0: nobody listening
    const char* userId;
    // Requests that server_ itself must receive. It is 0 for NotListening because the upload goes
    // to another port, and 0 without a user id because nothing is uploaded.
    std::size_t requests;
};

class UploadOutcomeTest : public IncomingTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadOutcomeTest, ReplyIsStoredWhateverTheUploadDoes) {
    const UploadCase& c = GetParam();
    auto& modem = startPort(c.userId);
    if (c.status == 0) {
        int closedPort = 0;
        {
            // The inner block destroys this server and so closes its port, leaving a number on
            // which nobody listens.
            TestHttpServer gone;
            closedPort = gone.port();
        }
        // Changed while the port is already running, so the upload has to use the address as it
        // stands when the reply comes, not the one from start-up.
        settings_->setItemValue("ReplyUploadUrl",
                                "http://127.0.0.1:" + std::to_string(closedPort) + "/x");
    } else {
        server_.setResponse(c.status, "no");
    }
    modem.injectDeliver(ModemSim::buildDeliverPdu(deliverFrom("8613912345678"), "a b"));
    waitForReplies(1);
    EXPECT_EQ(table("SELECT Message, UserID FROM ReceiveMsgData"), (Table{{"a b", c.userId}}));
    // The upload runs on the uploader thread, after the reply is stored.
    if (c.requests == 1) {
        ASSERT_TRUE(server_.waitForRequests(1, 30s));
        // The space in "a b" is sent as a plus sign.
        EXPECT_NE(server_.requests()[0].body.find("&message=a+b"), std::string::npos);
    }
    // Both a refused connection and an answer of 500 must be logged. Waiting for that line also
    // puts the request count below after the failed attempt.
    if (c.status == 0 || c.status == 500) {
        EXPECT_TRUE(waitForLog("reply upload of comport3 failed"));
    }
    EXPECT_EQ(server_.requests().size(), c.requests);
    // The key must not appear in the log, not even after a failed upload.
    EXPECT_EQ(logText().find(kKey), std::string::npos);
}

// The last argument names each test after its case, such as
// Outcomes/UploadOutcomeTest.ReplyIsStoredWhateverTheUploadDoes/ServerError. GoogleTest needs
// these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Outcomes, UploadOutcomeTest,
                         ::testing::Values(UploadCase{"Accepted", 200, "u1", 1},
                                           UploadCase{"ServerError", 500, "u1", 1},
                                           UploadCase{"NotListening", 0, "u1", 0},
                                           UploadCase{"PortWithoutUserId", 200, "", 0}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
