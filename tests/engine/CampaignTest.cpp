// Opt-out end to end: an unsubscribe reply through the receive path puts its
// sender on the blacklist, and no message reaches that number afterwards.

#include "EngineFixture.h"
#include "facade/CampaignOp.h"
#include "modemsim/PduBuilder.h"
#include "recstore/SmsDataSerialize.h"

#include <thread>

namespace {

using Table = std::vector<std::vector<std::string>>;

// Drives the opt-out path from a simulated modem to the queue table. Replies are injected into the
// modem before the port runs, so the receive path finds them waiting, and the resulting blacklist
// row then has to hold back both a campaign dispatch and a message queued directly. The steps
// depend on each other: the blacklist must be filled before the prestored numbers are planned and
// sent.
class CampaignTest : public EngineFixture {
protected:
    void injectReply(ModemSim::ModemSimulator& modem, const std::string& sender,
                     const std::string& text) {
        ModemSim::DeliverParams params;
        params.sender = sender;
        params.time = {2024, 3, 4, 5, 6, 7, 32};
        modem.injectDeliver(ModemSim::buildDeliverPdu(params, text));
    }
    // The blacklist is written right after the reply is stored.
    bool waitForBlacklist(std::size_t count) {
        // Polls for at most 300 x 20 ms, about 6 s. The wait is needed because the reply event can
        // arrive before the blacklist row does.
        for (int i = 0; i < 300; ++i) {
            if (CampaignOp::blacklist().size() >= count)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
};

TEST_F(CampaignTest, AnUnsubscribeReplyBlocksTheNextDispatchToItsSender) {
    auto& modem = addSimulatedPort(3);
    injectReply(modem, "8613912345678", " td。");
    injectReply(modem, "8613900000001", "TD可以吗");
    startWorkers();
    run(3);
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_REPLY_RECEIVED, 2, 30s));
    ASSERT_TRUE(waitForBlacklist(1));
    EXPECT_EQ(table("SELECT Mobile, Source FROM Blacklist"), (Table{{"13912345678", "reply"}}))
        << "only a reply that is nothing but the word opts out";

    // One of the three numbers opted out, so the plan still counts 3 numbers but the dispatch
    // queues 3 - 1 = 2.
    PrestoreDataOp::getSingleton().addPrestoreDatas({"13912345678", "13900000001", "13900000002"});
    const PrestoreDataOp::DispatchPlan plan = PrestoreDataOp::getSingleton().planDispatch({});
    EXPECT_EQ(plan.numbers, 3);
    EXPECT_EQ(plan.blacklisted, 1);
    DataMag::Campaign campaign = CampaignOp::newCampaign("", "hello");
    int queued = 0;
    ASSERT_EQ(
        PrestoreDataOp::getSingleton().sendPrestoreData({}, "hello", true, &queued, &campaign), 1);
    EXPECT_EQ(queued, 2);
    // A test message queued to the number anyway is failed at its claim.
    queueMessages({"13912345678"}, "test");

    ASSERT_TRUE(modem.waitForAcceptedPdus(2, 60s));
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_SMS_SENT, 2, 30s));
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_SMS_FAILED, 1, 30s));
    stop(3);
    manager_->stopAll();
    // The wait above proves only that two PDUs arrived; counting again after the port has stopped
    // would show a third.
    EXPECT_EQ(modem.acceptedPdus().size(), 2u);
    EXPECT_EQ(table("SELECT Mobile, DataType, IFNULL(FailReason, ''), IFNULL(CampaignID, 0) "
                    "FROM SmsQueueData ORDER BY ID"),
              (Table{{"13900000001", "3", "", std::to_string(campaign.ID)},
                     {"13900000002", "3", "", std::to_string(campaign.ID)},
                     {"13912345678", "2", DataMag::kOptedOutReason, "0"}}));
}

} // namespace
