#include "recstore/CampaignStore.h"

#include "TempDatabase.h"
#include "recstore/PrestoreDataSerialize.h"
#include "recstore/SmsDataSerialize.h"

#include <algorithm>

using namespace DataMag;
using RecstoreTest::StorePtr;

namespace {

class CampaignStoreTest : public RecstoreTest::EngineDatabase {
protected:
    CampaignStoreTest() { EXPECT_EQ(1, campaigns.initialize(path(), "")); }

    StorePtr<SmsDataSerialize> queue = open<SmsDataSerialize>(StoreSmsQueue);
    StorePtr<PrestoreDataSerialize> numbers = open<PrestoreDataSerialize>(StorePrestore);
    CampaignStore campaigns;

    static Campaign newCampaign(std::int64_t startAt = 0) {
        Campaign campaign;
        campaign.Name = "春节问候";
        campaign.Message = "hello";
        campaign.StartAt = startAt;
        return campaign;
    }
    void prestore(const std::vector<std::string>& mobiles) {
        std::vector<PrestoreData> rows;
        for (const std::string& mobile : mobiles)
            rows.push_back(PrestoreData{0, mobile});
        ASSERT_EQ(1, numbers->addPrestoreDatas(rows));
    }
    CampaignCounts counts(int campaignId) {
        for (const CampaignCounts& c : campaigns.campaignCounts())
            if (c.campaignId == campaignId)
                return c;
        return CampaignCounts{campaignId};
    }
    // The claimed row's number, "" when nothing was claimed.
    std::string claim(int port, const RetryFilter& filter = {}) {
        SmsInfoData row;
        return queue->claimSmsData(port, "host:1:1", row, filter) == 1 ? row.Mobile : "";
    }
    SmsInfoData addTestMessage(const std::string& mobile) {
        SmsInfoData row;
        row.USERID = "Admin";
        row.Mobile = mobile;
        row.Message = "test";
        row.Priority = 0;
        EXPECT_EQ(1, queue->addSmsData(row));
        return row;
    }
};

TEST_P(CampaignStoreTest, ADispatchQueuesItsNumbersAsACampaignLessTheBlacklisted) {
    prestore({"13800000001", "13800000002", "13800000003", "13800000002"});
    ASSERT_EQ(1, campaigns.addBlacklisted({"13800000003"}, "manual"));
    Campaign campaign = newCampaign();
    EXPECT_EQ(2, numbers->dispatchToQueue({}, "hello", "Admin", true, &campaign));
    const int id = campaign.ID;
    ASSERT_GT(id, 0);
    EXPECT_EQ(0, numbers->getPrestoreDataCount()) << "the blacklisted number leaves too";
    const CampaignCounts c = counts(id);
    EXPECT_EQ(2, c.waiting);
    EXPECT_EQ(2, c.total());

    const std::vector<Campaign> list = campaigns.campaigns();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("春节问候", list[0].Name);
    EXPECT_EQ(0, list[0].StartAt);
}

TEST_P(CampaignStoreTest, AFailedDispatchLeavesNeitherMessagesNorItsCampaign) {
    prestore({"13800000001"});
    exec("DROP TABLE SmsQueueData");
    Campaign campaign = newCampaign();
    EXPECT_ANY_THROW(numbers->dispatchToQueue({}, "hello", "Admin", false, &campaign));
    EXPECT_TRUE(campaigns.campaigns().empty());
    EXPECT_EQ(1, numbers->getPrestoreDataCount());
}

TEST_P(CampaignStoreTest, ProgressAndActionsCoverAllOfACampaignsMessagesAndNoOthers) {
    prestore({"13800000001", "13800000002", "13800000003", "13800000004", "13800000005"});
    Campaign campaign = newCampaign();
    ASSERT_EQ(5, numbers->dispatchToQueue({}, "hello", "Admin", false, &campaign));
    const int id = campaign.ID;
    addTestMessage("13900000000"); // not of the campaign

    SmsInfoData row;
    ASSERT_EQ(1, queue->claimSmsData(1, "host:1:1", row));
    ASSERT_EQ(1, queue->finishSmsData(row.ID, SmsSent, 1, "", true));
    ASSERT_EQ(1, queue->claimSmsData(1, "host:1:1", row));
    ASSERT_EQ(1, queue->finishSmsData(row.ID, SmsFailed, 1, "+CMS ERROR: 500", true));
    ASSERT_EQ(1, queue->claimSmsData(1, "host:1:1", row)); // stays in flight
    const int inFlight = row.ID;

    CampaignCounts c = counts(id);
    EXPECT_EQ(1, c.sent);
    EXPECT_EQ(1, c.failed);
    EXPECT_EQ(1, c.sending);
    EXPECT_EQ(2, c.waiting);

    EXPECT_EQ(2, campaigns.stopCampaign(id)) << "the row in flight is not touched";
    EXPECT_EQ(2, counts(id).stopped);
    EXPECT_EQ(1, queue->getSmsDataCount("DataType=0")) << "the test message still waits";
    EXPECT_EQ(2, campaigns.resumeCampaign(id));
    EXPECT_EQ(2, counts(id).waiting);

    EXPECT_EQ(1, campaigns.resendFailed(id));
    c = counts(id);
    EXPECT_EQ(0, c.failed);
    EXPECT_EQ(3, c.waiting);
    EXPECT_EQ(1, queue->getSmsDataCount("FailReason IS NULL AND DataType=0 AND CampaignID IS NOT "
                                        "NULL AND SendCount = 1"))
        << "a resent message keeps its attempt count and loses its reason";
    EXPECT_EQ(
        1, queue->getSmsDataCount("ID=" + std::to_string(inFlight) + " AND ClaimPort IS NOT NULL"));
}

TEST_P(CampaignStoreTest, AScheduledCampaignIsClaimedFromItsStartOn) {
    const std::int64_t start = 1'900'000'000;
    prestore({"13800000001"});
    Campaign later = newCampaign(start);
    ASSERT_EQ(1, numbers->dispatchToQueue({}, "later", "Admin", false, &later));

    RetryFilter before;
    before.now = start - 1;
    EXPECT_EQ("", claim(1, before));
    addTestMessage("13900000000");
    EXPECT_EQ("13900000000", claim(1, before)) << "a test message is no campaign";

    RetryFilter at;
    at.now = start;
    EXPECT_EQ("13800000001", claim(1, at));
}

TEST_P(CampaignStoreTest, QuietHoursHoldCampaignMessagesButNotTestMessages) {
    prestore({"13800000001"});
    Campaign bulk = newCampaign();
    ASSERT_EQ(1, numbers->dispatchToQueue({}, "bulk", "Admin", false, &bulk));
    addTestMessage("13900000000");

    RetryFilter quiet;
    quiet.now = 1'800'000'000;
    quiet.campaignsHeld = true;
    EXPECT_EQ("13900000000", claim(1, quiet));
    EXPECT_EQ("", claim(1, quiet));

    quiet.campaignsHeld = false;
    EXPECT_EQ("13800000001", claim(1, quiet));
}

TEST_P(CampaignStoreTest, AClaimFailsARowToABlacklistedNumberInsteadOfSendingIt) {
    addTestMessage("13800000001");
    addTestMessage("13800000002");
    ASSERT_EQ(1, campaigns.addBlacklisted({"13800000001"}, "reply"));
    EXPECT_EQ(0, campaigns.addBlacklisted({"13800000001"}, "manual")) << "listed once";
    EXPECT_TRUE(campaigns.isBlacklisted("13800000001"));

    SmsInfoData row;
    ASSERT_EQ(1, queue->claimSmsData(2, "host:1:1", row));
    EXPECT_EQ("13800000001", row.Mobile);
    EXPECT_EQ(SmsFailed, row.DataType);
    EXPECT_EQ(kOptedOutReason, row.FailReason);
    EXPECT_EQ(0, row.ClaimPort) << "never in flight";
    EXPECT_EQ(2, row.SentPort);

    ASSERT_EQ(1, queue->claimSmsData(2, "host:1:1", row));
    EXPECT_EQ("13800000002", row.Mobile);
    EXPECT_EQ(SmsSent, row.DataType);
    EXPECT_EQ(2, row.ClaimPort);

    EXPECT_EQ(1, campaigns.removeBlacklisted({"13800000001", "13700000000"}));
    EXPECT_TRUE(campaigns.blacklist().empty());
}

ON_EACH_ENGINE(CampaignStoreTest);

} // namespace
