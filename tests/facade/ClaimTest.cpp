#include "FacadeFixture.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <thread>

namespace {

using ClaimTest = FacadeFixture;

TEST_F(ClaimTest, EightPortsClaimEveryWaitingRowExactlyOnce) {
    std::vector<DataMag::PrestoreData> waiting(1000);
    for (std::size_t i = 0; i < waiting.size(); ++i)
        waiting[i].Mobile = std::to_string(13800000000 + i);
    ASSERT_EQ(queue_->addPrestoreSmsDatas(waiting, "hello"), 1);

    constexpr int kThreads = 8;
    std::vector<std::vector<int>> claimed(kThreads);
    std::atomic<int> failures{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                try {
                    DataMag::SmsInfoData row;
                    while (queue_->claimSmsData(row, t + 1) == 1)
                        claimed[t].push_back(row.ID);
                } catch (...) {
                    ++failures;
                }
            });
        }
    }

    EXPECT_EQ(failures, 0);
    std::map<int, int> timesClaimed;
    for (const auto& ids : claimed) {
        for (int id : ids)
            ++timesClaimed[id];
    }
    EXPECT_EQ(timesClaimed.size(), 1000u);
    EXPECT_TRUE(std::all_of(timesClaimed.begin(), timesClaimed.end(),
                            [](const auto& entry) { return entry.second == 1; }));
    EXPECT_EQ(queue_->getSmsDataCount("DataType=3"), 1000);
    EXPECT_EQ(queue_->getSmsDataCount("DataType=0"), 0);
}

TEST_F(ClaimTest, ARowBoundToAPortIsTakenOnlyByThatPort) {
    ASSERT_EQ(queue_->addComportSmsDatas({"13800000003"}, "test", 3), 1);
    ASSERT_EQ(queue_->addPrestoreSmsDatas({DataMag::PrestoreData{0, "13800000000"}}, "all"), 1);

    DataMag::SmsInfoData row;
    ASSERT_EQ(queue_->claimSmsData(row, 4), 1);
    EXPECT_EQ(row.Mobile, "13800000000");
    EXPECT_EQ(row.ComPort, 0);
    EXPECT_EQ(row.USERID, "Admin");
    EXPECT_EQ(row.Message, "all");
    EXPECT_EQ(row.DataType, 0) << "the row keeps the state it was read with";
    EXPECT_EQ(queue_->claimSmsData(row, 4), 0) << "port 4 must never take port 3's row";

    ASSERT_EQ(queue_->claimSmsData(row, 3), 1);
    EXPECT_EQ(row.Mobile, "13800000003");
    EXPECT_EQ(row.ComPort, 3);
    EXPECT_EQ(row.USERID, "Admin");
    EXPECT_EQ(row.Message, "test");
    EXPECT_EQ(row.SendCount, 0);
    EXPECT_EQ(queue_->claimSmsData(row, 3), 0);
    EXPECT_EQ(queue_->getSmsDataCount("DataType=3"), 2);
}

TEST_F(ClaimTest, StatusUpdatesMarkAttemptsAndResendsKeepTheCount) {
    ASSERT_EQ(queue_->addComportSmsDatas({"13800000001"}, "x", 2), 1);
    DataMag::SmsInfoData row;
    ASSERT_EQ(queue_->claimSmsData(row, 2), 1);
    EXPECT_EQ(queue_->updateSmsDataStatus(row.ID, DataMag::SmsFailed, true), 1);
    EXPECT_EQ(queue_->updateSmsDataStatus(row.ID, DataMag::SmsWaiting, false), 1);
    ASSERT_EQ(queue_->claimSmsData(row, 2), 1);
    EXPECT_EQ(queue_->updateSmsDataStatus(row.ID, DataMag::SmsSent, true), 1);

    const auto rows = queueRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DataType, DataMag::SmsSent);
    EXPECT_EQ(rows[0].SendCount, 2);
    EXPECT_TRUE(rows[0].SendTime.isValid());
}

} // namespace
