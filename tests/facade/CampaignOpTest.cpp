#include "facade/CampaignOp.h"

#include "FacadeFixture.h"
#include "facade/DeliveryOp.h"

#include <fstream>
#include <sstream>

namespace {

class CampaignOpTest : public FacadeFixture {
protected:
    void SetUp() override {
        FacadeFixture::SetUp();
        env_->configure("", path_);
    }
    void TearDown() override {
        DeliveryOp::setClock({});
        FacadeFixture::TearDown();
    }
    static std::int64_t localTime(int hour, int minute) {
        return *Common::DateTime(2026, 1, 5, hour, minute, 0).toTimeT();
    }
    // The number of the row the next claim takes, "" when none.
    std::string claimNext() {
        DataMag::SmsInfoData row;
        const DataMag::RetryFilter filter =
            CampaignOp::withCampaignRules(RetryScheduler::claimFilter(false));
        return queue_->claimSmsData(row, 1, filter) == 1 ? row.Mobile : "";
    }
};

TEST_F(CampaignOpTest, QuietHoursHoldCampaignMessagesByTheClockAndTheSettings) {
    prestore_->addPrestoreDatas({"13800000001"});
    DataMag::Campaign night = CampaignOp::newCampaign("夜间", "bulk");
    ASSERT_EQ(prestore_->sendPrestoreData({}, "bulk", false, nullptr, &night), 1);
    queue_->addComportSmsDatas({"13900000000"}, "test", 1);

    settings_->setItemValue("QuietHoursStart", "22:00");
    settings_->setItemValue("QuietHoursEnd", "08:00");
    DeliveryOp::setClock([] { return localTime(23, 30); });
    EXPECT_TRUE(CampaignOp::quietNow());
    EXPECT_EQ(claimNext(), "13900000000") << "a test message still goes";
    EXPECT_EQ(claimNext(), "");

    DeliveryOp::setClock([] { return localTime(8, 0); });
    EXPECT_FALSE(CampaignOp::quietNow());
    EXPECT_EQ(claimNext(), "13800000001");

    settings_->setItemValue("QuietHoursStart", "");
    DeliveryOp::setClock([] { return localTime(23, 30); });
    EXPECT_FALSE(CampaignOp::quietNow()) << "an empty setting means no quiet hours";
}

TEST_F(CampaignOpTest, AScheduledCampaignWaitsForItsStartByTheClock) {
    prestore_->addPrestoreDatas({"13800000001"});
    const std::int64_t start = localTime(10, 0);
    DataMag::Campaign later = CampaignOp::newCampaign("", "later", start);
    ASSERT_EQ(prestore_->sendPrestoreData({}, "later", false, nullptr, &later), 1);
    DeliveryOp::setClock([=] { return start - 60; });
    EXPECT_EQ(claimNext(), "");
    DeliveryOp::setClock([=] { return start; });
    EXPECT_EQ(claimNext(), "13800000001");
}

TEST_F(CampaignOpTest, ProgressCountsAndEstimatesTheTimeLeftFromThePortsPace) {
    prestore_->addPrestoreDatas(numbers(10));
    DataMag::Campaign campaign = CampaignOp::newCampaign("", "hi");
    ASSERT_EQ(prestore_->sendPrestoreData({}, "hi", false, nullptr, &campaign), 1);
    const int id = campaign.ID;
    for (int i = 0; i < 5; ++i) {
        DataMag::SmsInfoData row;
        ASSERT_EQ(queue_->claimSmsData(row, 1), 1);
        queue_->finishSmsData(row.ID, i == 0 ? DataMag::SmsFailed : DataMag::SmsSent, 1,
                              i == 0 ? "ERROR" : "", true);
    }
    const std::vector<CampaignOp::Progress> list = CampaignOp::progress();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].campaign.ID, id);
    EXPECT_EQ(list[0].campaign.Name.size(), 16u) << "the date and time to the minute";
    EXPECT_EQ(list[0].counts.sent, 4);
    EXPECT_EQ(list[0].counts.failed, 1);
    EXPECT_EQ(list[0].counts.waiting, 5);
    // Five finished in the last ten minutes: five more take about ten minutes.
    ASSERT_TRUE(list[0].secondsLeft.has_value());
    EXPECT_EQ(*list[0].secondsLeft, CampaignOp::kPaceWindowSeconds);

    EXPECT_EQ(CampaignOp::stop(id), 5);
    EXPECT_FALSE(CampaignOp::progress()[0].secondsLeft.has_value()) << "nothing left to send";
    EXPECT_EQ(CampaignOp::resume(id), 5);
    EXPECT_EQ(CampaignOp::resendFailed(id), 1);
    EXPECT_EQ(CampaignOp::progress()[0].counts.waiting, 6);
}

TEST_F(CampaignOpTest, BlacklistNumbersAreComparedInOneFormAndSurviveExportAndImport) {
    EXPECT_EQ(CampaignOp::normalNumber("+86 138-0000-0001"), "13800000001");
    EXPECT_EQ(CampaignOp::normalNumber("008613800000001"), "13800000001");
    EXPECT_EQ(
        CampaignOp::addBlacklisted({"+8613800000001", "13800000001", "13800000002"}, "manual"), 2);
    const std::string file = (dir_ / "黑名单.csv").string();
    ASSERT_TRUE(CampaignOp::exportBlacklist(file));
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("\xEF\xBB\xBF号码,加入时间,来源\r\n", 0), 0u);

    EXPECT_EQ(CampaignOp::removeBlacklisted({"13800000001", "13800000002"}), 2);
    EXPECT_TRUE(CampaignOp::blacklist().empty());
    {
        std::ofstream extra(file, std::ios::app | std::ios::binary);
        extra << "13800000003 张三\n12\n";
    }
    EXPECT_EQ(CampaignOp::importBlacklist(file), 3) << "the header and the short number are left";
    EXPECT_EQ(CampaignOp::blacklistedNumbers(),
              (std::unordered_set<std::string>{"13800000001", "13800000002", "13800000003"}));
    EXPECT_TRUE(CampaignOp::applyOptOut("8613800000009", "退订"));
    EXPECT_FALSE(CampaignOp::applyOptOut("8613800000010", "请退订"));
    EXPECT_EQ(CampaignOp::blacklist().size(), 4u);
}

} // namespace
