// Nothing the modem hands over is lost: notices that arrive in pieces, right
// behind an answer or between two waits.

#include "EngineFixture.h"
#include "engine/ReceivedText.h"
#include "modemsim/PduBuilder.h"

namespace {

using Engine::ReceivedSplit;
using Engine::splitReceived;

struct SplitCase {
    const char* name;
    std::string received;
    std::size_t from;
    std::string handed; // what the handlers get now
    std::string kept;   // what the next wait starts with
};

const std::string kNotice = "\r\n+CMT: ,5\r\n0011223344\r\n";

std::vector<SplitCase> splitCases() {
    return {
        {"nothing unfinished", "OK\r\n" + kNotice, 0, "OK\r\n" + kNotice, ""},
        {"notice whose PDU line is still arriving", "OK\r\n\r\n+CMT: ,5\r\n00112", 4, "OK\r\n\r\n",
         "\r\n+CMT: ,5\r\n00112"},
        {"header still arriving", "OK\r\n\r\n+CDS: 2", 4, "OK\r\n\r\n", "\r\n+CDS: 2"},
        {"marker sharing the answer's line end", "OK\r\n+CMT: ,5\r\n00", 4, "OK\r\n",
         "\r\n+CMT: ,5\r\n00"},
        {"start of a marker at the end", "OK\r\n\r\n+C", 4, "OK\r\n\r\n+C", "\r\n+C"},
        {"complete notice then an unfinished one", kNotice + "\r\n+CMT: ,5\r\n0", 0,
         kNotice + "\r\n", "\r\n+CMT: ,5\r\n0"},
        {"answer's own line end is not kept", "\r\nOK\r\n", 6, "\r\nOK\r\n", ""},
        {"overlong text is no notice", "\r\n+CMT: ,5\r\n" + std::string(2000, 'A'), 0,
         "\r\n+CMT: ,5\r\n" + std::string(2000, 'A'), ""},
    };
}

TEST(ReceivedSplitTest, UnfinishedNoticeStaysForTheNextWait) {
    for (const SplitCase& c : splitCases()) {
        SCOPED_TRACE(c.name);
        const ReceivedSplit split = splitReceived(c.received, c.from);
        EXPECT_EQ(c.received.substr(0, split.handUpTo), c.handed);
        EXPECT_EQ(c.received.substr(split.keepFrom), c.kept);
    }
}

class ReceiveTest : public EngineFixture {};

// The modem sends a reply and a status report right behind every submit's
// OK, trickling in at 115200 bit/s, so a read ends in the middle of them.
TEST_F(ReceiveTest, NoticesRightBehindTheSubmitAnswerAreAllStored) {
    auto& modem = addSimulatedPort(3);
    modem.setLinePace(115200);
    modem.setReplyAfterSubmit(true);
    modem.setStatusReportAfterSubmit(0);
    queueMessages(numbers(100, 13900000000), "hello");
    startWorkers();
    run(3);
    ASSERT_TRUE(modem.waitForAcceptedPdus(100, 120s));
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_REPLY_RECEIVED, 100, 60s));
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_STATUS_REPORT, 100, 60s));
    stop(3);
    manager_->stopAll();
    EXPECT_EQ(table("SELECT COUNT(*), COUNT(DISTINCT Message) FROM ReceiveMsgData"),
              (std::vector<std::vector<std::string>>{{"100", "100"}}));
    EXPECT_EQ(table("SELECT COUNT(*) FROM SmsStatus"),
              (std::vector<std::vector<std::string>>{{"100"}}));
}

// What the modem sent while the port was closed is read by the first wait.
TEST_F(ReceiveTest, ReplySentBeforeThePortOpensIsStored) {
    auto& modem = addSimulatedPort(3);
    ModemSim::DeliverParams params;
    params.sender = "8613912345678";
    params.time = {2024, 3, 4, 5, 6, 7, 32};
    modem.injectDeliver(ModemSim::buildDeliverPdu(params, "早到的"));
    startWorkers();
    run(3);
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_REPLY_RECEIVED, 1, 30s));
    manager_->stopAll();
    EXPECT_EQ(table("SELECT Message FROM ReceiveMsgData"),
              (std::vector<std::vector<std::string>>{{"早到的"}}));
}

} // namespace
