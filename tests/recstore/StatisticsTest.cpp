// Statistics over a small fixture database, checked against hand counts and
// against plain SQL counts of the same rows.
#include "TempDatabase.h"
#include "recstore/MessageStatistics.h"

#include <sqlite3.h>

using namespace DataMag;

namespace {

class StatisticsTest : public RecstoreTest::TempDatabase {
protected:
    void SetUp() override {
        exec("INSERT INTO SmsQueueData (Mobile, Message, DataType, ComPort, SendTime) VALUES "
             "('13800000001', 'a', 3, 1, '2026-03-01 10:05:00'), "
             "('13800000002', 'a', 3, 1, '2026-03-01 10:59:59'), "
             "('13900000003', 'a', 3, 1, '2026-03-01 11:00:00'), "
             "('13300000001', 'a', 2, 2, '2026-03-01 11:30:00'), "
             "('13300000002', 'a', 2, 2, '2026-03-01 11:31:00'), "
             "('13000000001', 'a', 3, 2, '2026-03-02 10:00:00'), "
             "('99900000000', 'a', 3, 1, '2026-03-02 23:00:00'), "
             "('13800000009', 'waiting', 0, 0, NULL), "
             "('13800000010', 'stopped', 1, 0, '2026-03-02 12:00:00')");
        exec("INSERT INTO ReceiveMsgData (Mobile, Message, ReceiveTime) VALUES "
             "('13800000001', 'ok', '2026-03-01 12:00:00'), "
             "('13800000002', 'TD', '2026-03-01 13:00:00'), "
             "('13300000001', 'hi', '2026-03-03 08:00:00')");
    }

    std::int64_t sqlCount(const std::string& query) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        std::int64_t n = -1;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return n;
    }

    const std::vector<CarrierPrefixes> carriers_{
        {"移动", {"138", "139"}}, {"联通", {"130"}}, {"电信", {"133"}}};
};

using Counts = std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>;

Counts sentFailed(const std::vector<StatisticsRow>& rows) {
    Counts counts;
    for (const StatisticsRow& row : rows)
        counts.emplace_back(row.key, row.sent, row.failed);
    return counts;
}

TEST_F(StatisticsTest, GroupsMatchTheFixture) {
    const MessageStatistics stats = computeStatistics(path(), carriers_);
    EXPECT_EQ(sentFailed(stats.byDay), (Counts{{"2026-03-01", 3, 2}, {"2026-03-02", 2, 0}}));
    EXPECT_EQ(sentFailed(stats.byHour), (Counts{{"10", 3, 0}, {"11", 1, 2}, {"23", 1, 0}}));
    EXPECT_EQ(sentFailed(stats.byPort), (Counts{{"1", 4, 0}, {"2", 1, 2}}));
    EXPECT_EQ(sentFailed(stats.byCarrier),
              (Counts{{"移动", 3, 0}, {"联通", 1, 0}, {"电信", 0, 2}, {"其他", 1, 0}}));
    ASSERT_EQ(stats.repliesByDay.size(), 2u);
    EXPECT_EQ(stats.repliesByDay[0].key, "2026-03-01");
    EXPECT_EQ(stats.repliesByDay[0].replies, 2);
    EXPECT_EQ(stats.repliesByDay[1].replies, 1);

    // A time range keeps the first day only.
    const MessageStatistics first = computeStatistics(
        path(), carriers_, Common::DateTime(2026, 3, 1), Common::DateTime(2026, 3, 1, 23, 59, 59));
    EXPECT_EQ(sentFailed(first.byDay), (Counts{{"2026-03-01", 3, 2}}));
    EXPECT_EQ(first.repliesByDay.size(), 1u);
}

TEST_F(StatisticsTest, TotalsEqualDirectSqlCounts) {
    const MessageStatistics stats = computeStatistics(path(), carriers_);
    for (const auto* groups : {&stats.byDay, &stats.byHour, &stats.byPort, &stats.byCarrier}) {
        std::int64_t sent = 0;
        std::int64_t failed = 0;
        for (const StatisticsRow& row : *groups) {
            sent += row.sent;
            failed += row.failed;
        }
        EXPECT_EQ(sent, sqlCount("SELECT count(*) FROM SmsQueueData WHERE DataType = 3"));
        EXPECT_EQ(failed, sqlCount("SELECT count(*) FROM SmsQueueData WHERE DataType = 2"));
    }
    for (const StatisticsRow& day : stats.byDay)
        EXPECT_EQ(day.sent, sqlCount("SELECT count(*) FROM SmsQueueData WHERE DataType = 3 AND "
                                     "date(SendTime) = '" +
                                     day.key + "'"));
}

} // namespace
