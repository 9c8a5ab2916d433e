// Replies go to the reply-collection service from an outbox in the database,
// sent by one uploader thread: the link never waits for the service, and a
// reply leaves the outbox only once the service has taken it.

#include "EngineFixture.h"
#include "SpawnedProgram.h"
#include "TestHttpServer.h"
#include "modemsim/PduBuilder.h"

#include <csignal>
#include <fcntl.h>
#include <future>
#include <set>
#include <sys/wait.h>
#include <thread>

namespace {

using Table = std::vector<std::vector<std::string>>;

class UploadOutboxTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        timings_.uploadFirstRetryMs = 300;
        timings_.uploadMaxRetryMs = 1000;
        timings_.uploadRequestMs = 60000; // longer than any wait below
        settings_->setItemValue("ReplyUploadUrl", server_.url("/internal/OstrelInternalApi.aspx"));
        settings_->setItemValue("ReplyUploadKey", "k");
    }

    void injectReplies(ModemSim::ModemSimulator& modem, int count) {
        for (int i = 1; i <= count; ++i) {
            ModemSim::DeliverParams params;
            params.sender = "86139000000" + std::to_string(10 + i);
            params.time = {2024, 3, 4, 5, 6, 7, 32};
            modem.injectDeliver(ModemSim::buildDeliverPdu(params, "r" + std::to_string(i)));
        }
    }

    bool waitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = 60s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (condition())
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::string outboxCount() {
        return table("SELECT COUNT(*) FROM ReplyUploadOutbox").at(0).at(0);
    }

    // The message field of every request, in order.
    std::vector<std::string> uploadedMessages() const {
        std::vector<std::string> messages;
        for (const auto& request : server_.requests()) {
            const std::size_t at = request.body.find("&message=");
            messages.push_back(at == std::string::npos ? "" : request.body.substr(at + 9));
        }
        return messages;
    }

    TestHttpServer server_;
};

TEST_F(UploadOutboxTest, HangingThenFailingServiceGetsEveryReplyOnceItAnswers) {
    server_.setResponse(500, "busy"); // what the held request gets in the end
    server_.holdAnswers(true);
    auto& modem = addSimulatedPort(3, 3600000, "5678", "u1");
    startWorkers();
    run(3);
    injectReplies(modem, 3);
    // All three are stored while the first upload hangs: the link goes on.
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_REPLY_RECEIVED, 3, 30s));
    ASSERT_TRUE(waitFor([&] { return outboxCount() == "3"; }));
    EXPECT_EQ(table("SELECT COUNT(*) FROM ReceiveMsgData"), (Table{{"3"}}));
    ASSERT_TRUE(server_.waitForRequests(1, 30s));

    server_.holdAnswers(false); // the held request now gets its 500
    ASSERT_TRUE(waitFor([&] { return logText().find("result 500") != std::string::npos; }));
    EXPECT_EQ(outboxCount(), "3");

    server_.setResponse(200, "ok");
    ASSERT_TRUE(waitFor([&] { return outboxCount() == "0"; }));
    const std::size_t requests = server_.requests().size();
    const auto messages = uploadedMessages();
    EXPECT_EQ(std::set<std::string>(messages.begin(), messages.end()),
              (std::set<std::string>{"r1", "r2", "r3"}));
    // Once taken, none goes out again.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(server_.requests().size(), requests);
    EXPECT_NE(logText().find("tried again later"), std::string::npos);
}

TEST_F(UploadOutboxTest, RefusedReplyIsKeptAsFailedWithTheAnswer) {
    server_.setResponse(404, "no such client");
    auto& modem = addSimulatedPort(3, 3600000, "5678", "u1");
    startWorkers();
    run(3);
    injectReplies(modem, 1);
    ASSERT_TRUE(
        waitFor([&] { return table("SELECT State FROM ReplyUploadOutbox") == Table{{"1"}}; }));
    EXPECT_EQ(table("SELECT Sender, Message, Attempts, LastError FROM ReplyUploadOutbox"),
              (Table{{"13900000011", "r1", "1", "result 404 (no such client)"}}));
    std::this_thread::sleep_for(1500ms); // past the retry pause: no second try
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(UploadOutboxTest, SigtermDuringAHangingUploadExitsAtOnceAndTheReplyGoesAfterTheNextStart) {
#ifndef OSTREL_SMSD_PATH
    FAIL() << "ostrel-smsd is not built";
#else
    server_.holdAnswers(true);
    auto& modem = addSimulatedPort(3, 3600000, "5678", "u1");
    const pid_t pid = TestSpawn::spawn(OSTREL_SMSD_PATH, {"--db", databasePath()}, dir(),
                                       {"/dev/null", "", true});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(modem.waitForCommand("AT+CMGL=0", 30s));
    injectReplies(modem, 1);
    ASSERT_TRUE(server_.waitForRequests(1, 30s));

    // The daemon's request would wait 30 s for its answer; the stop does not.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    auto exited = std::async(std::launch::async, [pid] {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    });
    if (exited.wait_for(10s) != std::future_status::ready) {
        kill(pid, SIGKILL);
        exited.wait();
        FAIL() << "ostrel-smsd did not cut the hanging upload short";
    }
    const int status = exited.get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(table("SELECT Message FROM ReplyUploadOutbox"), (Table{{"r1"}}));

    server_.holdAnswers(false);
    startWorkers();
    ASSERT_TRUE(waitFor([&] { return outboxCount() == "0"; }));
    EXPECT_EQ(uploadedMessages().back(), "r1");
#endif
}

} // namespace
