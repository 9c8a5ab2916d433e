#include "FacadeFixture.h"
#include "facade/ProcessIdentity.h"
#include "recstore/CADOException.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
    EXPECT_EQ(row.DataType, DataMag::SmsSent) << "claimed rows are no longer waiting";
    EXPECT_EQ(row.ClaimPort, 4);
    EXPECT_FALSE(row.ClaimOwner.empty());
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

// Claims with threads until the queue is empty; the IDs each thread took.
std::vector<int> claimAll(SmsDataInfoOp& queue, int threads, int firstPort) {
    std::vector<std::vector<int>> claimed(static_cast<std::size_t>(threads));
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                DataMag::SmsInfoData row;
                while (queue.claimSmsData(row, firstPort + t) == 1)
                    claimed[static_cast<std::size_t>(t)].push_back(row.ID);
            });
        }
    }
    std::vector<int> all;
    for (const auto& ids : claimed)
        all.insert(all.end(), ids.begin(), ids.end());
    return all;
}

TEST_F(ClaimTest, TwoProcessesOnOneFileNeverClaimTheSameRow) {
    std::vector<DataMag::PrestoreData> waiting(2000);
    for (std::size_t i = 0; i < waiting.size(); ++i)
        waiting[i].Mobile = std::to_string(13800000000 + i);
    ASSERT_EQ(queue_->addPrestoreSmsDatas(waiting, "hello"), 1);

    const std::string childFile = (dir_ / "child-claims.txt").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other program: its own connections to the same file.
        int code = 0;
        try {
            std::ofstream out(childFile);
            for (int id : claimAll(*queue_, 4, 11))
                out << id << '\n';
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    const std::vector<int> mine = claimAll(*queue_, 4, 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::map<int, int> timesClaimed;
    for (int id : mine)
        ++timesClaimed[id];
    std::ifstream in(childFile);
    std::size_t theirs = 0;
    for (int id = 0; in >> id; ++theirs)
        ++timesClaimed[id];
    EXPECT_GT(theirs, 0u) << "both programs took part";
    EXPECT_EQ(timesClaimed.size(), 2000u);
    EXPECT_TRUE(std::all_of(timesClaimed.begin(), timesClaimed.end(),
                            [](const auto& entry) { return entry.second == 1; }));
    EXPECT_EQ(queue_->getSmsDataCount(SmsDataInfoOp::viewCondition(SmsDataInfoOp::kSendingView)),
              2000);
    EXPECT_EQ(queue_->getSmsDataCount(SmsDataInfoOp::viewCondition(DataMag::SmsSent)), 0)
        << "rows in flight are not shown as sent";
}

TEST_F(ClaimTest, HigherPriorityFirstAndAStoppedRowIsNeverClaimed) {
    ASSERT_EQ(queue_->addPrestoreSmsDatas({{0, "13800000001"}, {0, "13800000002"}}, "bulk"), 1);
    ASSERT_EQ(queue_->addComportSmsDatas({"13800000009"}, "test", 2), 1);
    exec("UPDATE SmsQueueData SET Priority = 1 WHERE Mobile = '13800000009'");
    // The page stops the first bulk row.
    EXPECT_EQ(queue_->moveSmsData(1, DataMag::SmsWaiting, DataMag::SmsStopped), 1);

    DataMag::SmsInfoData row;
    ASSERT_EQ(queue_->claimSmsData(row, 2), 1);
    EXPECT_EQ(row.Mobile, "13800000009");
    ASSERT_EQ(queue_->claimSmsData(row, 2), 1);
    EXPECT_EQ(row.Mobile, "13800000002");
    EXPECT_EQ(queue_->claimSmsData(row, 2), 0);
    // A page cannot move a row a port holds.
    EXPECT_EQ(queue_->moveSmsData(row.ID, DataMag::SmsSent, DataMag::SmsWaiting), 0);
    EXPECT_EQ(queue_->getSmsDataCount("DataType=1"), 1);
}

TEST_F(ClaimTest, OutcomeEndsTheFlightAndCountsInOneGo) {
    exec("INSERT INTO ComPort (\"Index\") VALUES (3)");
    ASSERT_EQ(queue_->addPrestoreSmsDatas({{0, "13800000001"}, {0, "13800000002"}}, "x"), 1);
    DataMag::SmsInfoData first;
    DataMag::SmsInfoData second;
    ASSERT_EQ(queue_->claimSmsData(first, 3), 1);
    ASSERT_EQ(queue_->claimSmsData(second, 3), 1);
    ASSERT_EQ(queue_->finishSmsData(first.ID, DataMag::SmsSent, 3, "", true), 1);
    ASSERT_EQ(queue_->finishSmsData(second.ID, DataMag::SmsFailed, 3, "+CMS ERROR: 38", true), 1);

    const auto rows = queueRows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.ClaimPort, 0);
        EXPECT_EQ(row.SentPort, 3);
        EXPECT_EQ(row.SendCount, 1);
    }
    EXPECT_EQ(queue_->getSmsDataCount(SmsDataInfoOp::viewCondition(DataMag::SmsSent)), 1);
    EXPECT_EQ(queue_->getSmsDataCount("FailReason = '+CMS ERROR: 38' AND DataType = 2"), 1);
    // The port's counters moved with the rows (the statement fails unless both are 1).
    EXPECT_NO_THROW(exec("SELECT CASE WHEN (SELECT SuccessCount || '/' || FailCount FROM ComPort "
                         "WHERE \"Index\" = 3) = '1/1' THEN 1 ELSE abs(-9223372036854775807 - 1) "
                         "END"));
}

TEST_F(ClaimTest, OutcomeAndNextClaimAreWrittenTogetherOrNotAtAll) {
    exec("INSERT INTO ComPort (\"Index\") VALUES (3)");
    ASSERT_EQ(queue_->addPrestoreSmsDatas({{0, "13800000001"}, {0, "13800000002"}}, "x"), 1);
    DataMag::SmsInfoData first;
    ASSERT_EQ(queue_->claimSmsData(first, 3), 1);
    DataMag::SmsOutcome outcome;
    outcome.id = first.ID;
    outcome.dataType = DataMag::SmsSent;
    outcome.sentPort = 3;
    outcome.parts = {DataMag::SentPart{first.ID, 1, 1, 3, 17, "13800000001", 1000}};

    // A claim that fails takes the outcome back with it.
    exec("CREATE TRIGGER NoClaims BEFORE UPDATE OF ClaimPort ON SmsQueueData "
         "WHEN NEW.ClaimPort IS NOT NULL BEGIN SELECT RAISE(ABORT, 'no claims'); END");
    DataMag::SmsInfoData second;
    DataMag::DeliveryChange delivery;
    EXPECT_THROW(queue_->finishAndClaim(outcome, &delivery, second, 3), DataMag::CADOException);
    EXPECT_EQ(queryRows("SELECT ID, ClaimPort, SendTime IS NULL, (SELECT COUNT(*) FROM SentPart) "
                        "FROM SmsQueueData WHERE ClaimPort IS NOT NULL"),
              (std::vector<std::vector<std::string>>{{std::to_string(first.ID), "3", "1", "0"}}));

    exec("DROP TRIGGER NoClaims");
    ASSERT_EQ(queue_->finishAndClaim(outcome, &delivery, second, 3), 1);
    EXPECT_NE(second.ID, first.ID);
    // The last outcome is written also when nothing is left to claim.
    DataMag::SmsOutcome last;
    last.id = second.ID;
    last.dataType = DataMag::SmsFailed;
    last.sentPort = 3;
    last.failReason = "+CMS ERROR: 38";
    DataMag::SmsInfoData none;
    EXPECT_EQ(queue_->finishAndClaim(last, nullptr, none, 3), 0);

    EXPECT_EQ(queryRows("SELECT DataType, ClaimPort IS NULL, SentPort, SendCount, "
                        "IFNULL(FailReason, '') FROM SmsQueueData ORDER BY ID"),
              (std::vector<std::vector<std::string>>{{"3", "1", "3", "1", ""},
                                                     {"2", "1", "3", "1", "+CMS ERROR: 38"}}));
    EXPECT_EQ(queryRows("SELECT QueueID, Reference FROM SentPart"),
              (std::vector<std::vector<std::string>>{{std::to_string(first.ID), "17"}}));
    EXPECT_EQ(queryRows("SELECT SuccessCount, FailCount FROM ComPort WHERE \"Index\" = 3"),
              (std::vector<std::vector<std::string>>{{"1", "1"}}));
}

TEST_F(ClaimTest, RecoveryFailsRowsOfGoneOrEarlierRunsAndSparesLiveOwners) {
    ASSERT_EQ(
        queue_->addPrestoreSmsDatas(
            {{0, "13800000001"}, {0, "13800000002"}, {0, "13800000003"}, {0, "1380004"}}, "x"),
        1);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // pid 1 runs for as long as the machine: its start time makes a live owner.
    std::ifstream stat("/proc/1/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string ticks;
    for (int i = 3; i <= 22; ++i)
        fields >> ticks;
    const std::string live = std::string(host) + ":1:" + ticks;
    const std::string gone = std::string(host) + ":1:" + ticks + "0"; // pid reused since
    exec("UPDATE SmsQueueData SET DataType = 3, ClaimPort = 5, ClaimOwner = CASE ID "
         "WHEN 1 THEN '" +
         ProcessIdentity::current() + "' WHEN 2 THEN '" + gone + "' WHEN 3 THEN '" + live +
         "' ELSE 'otherhost:1:1' END");
    EXPECT_TRUE(ProcessIdentity::isGone(gone));
    EXPECT_FALSE(ProcessIdentity::isGone(live));

    EXPECT_EQ(queue_->recoverInterrupted(6), 0) << "another port's rows are not touched";
    EXPECT_EQ(queue_->recoverInterrupted(5), 2);
    const auto rows = queueRows();
    ASSERT_EQ(rows.size(), 4u);
    std::map<int, DataMag::SmsInfoData> byId;
    for (const auto& row : rows)
        byId[row.ID] = row;
    for (int id : {1, 2}) {
        EXPECT_EQ(byId[id].DataType, DataMag::SmsFailed) << id;
        EXPECT_EQ(byId[id].FailReason, "interrupted") << id;
        EXPECT_EQ(byId[id].ClaimPort, 0) << id;
        EXPECT_EQ(byId[id].SendCount, 0) << id << ": never resent by itself";
    }
    for (int id : {3, 4})
        EXPECT_EQ(byId[id].ClaimPort, 5) << id << ": a live or unjudgeable owner keeps its rows";
}

} // namespace
