// List pages found by key: whatever route leads to a page (next, previous,
// a typed jump, a reload after rows changed), it holds the rows that
// counting from the newest row gives.

#include "TempDatabase.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"
#include "recstore/ConnectionPool.h"
#include "recstore/ReplyMsgDataSerialize.h"
#include "recstore/SmsDataSerialize.h"

#include <random>

using namespace DataMag;
using RecstoreTest::StorePtr;
using RecstoreTest::TempDatabase;

namespace {

constexpr int kPageSize = 7;

class PagingTest : public RecstoreTest::EngineDatabase {
protected:
    void SetUp() override {
        // 200 replies, every fifth removed again, so the IDs have gaps; every
        // third from 5678.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
             "INSERT INTO ReceiveMsgData (Mobile, Message, BandMobile) "
             "SELECT '138' || i, 'm', CASE WHEN i % 3 = 0 THEN '5678' ELSE '1' END FROM n");
        exec("DELETE FROM ReceiveMsgData WHERE ID % 5 = 0");
        store_ = open<ReplyMsgDataSerialize>(StoreReplyMessage);
    }

    // The IDs of the page as the store reads it.
    std::vector<int> page(const std::string& condition, int index) {
        std::vector<ReplyMessage> rows;
        EXPECT_EQ(1, store_->getReplyMessageData(condition, kPageSize, index, rows));
        std::vector<int> ids;
        for (const ReplyMessage& row : rows)
            ids.push_back(row.ID);
        return ids;
    }

    // The same page counted on a connection of its own.
    std::vector<int> expected(const std::string& condition, int index) {
        CADODatabase db;
        db.open(buildConnectionString(path(), ""));
        CADORecordset rs(db);
        rs.open("SELECT ID FROM ReceiveMsgData" +
                (condition.empty() ? std::string() : " WHERE " + condition) +
                " ORDER BY ID DESC LIMIT " + std::to_string(kPageSize) + " OFFSET " +
                std::to_string(kPageSize * std::max(index, 0)));
        std::vector<int> ids;
        for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
            int id = 0;
            rs.getLong("ID", id);
            ids.push_back(id);
        }
        return ids;
    }

    int pages(const std::string& condition) {
        return (store_->getReplyMessageDataCount(condition) + kPageSize - 1) / kPageSize;
    }

    // Next and previous through every page, then typed jumps with only one
    // page known: counted from it, from an end or found by ID.
    void checkEveryRoute(const std::string& condition) {
        SCOPED_TRACE(condition);
        const int count = pages(condition);
        ASSERT_GT(count, 3);
        for (int i = 0; i <= count; ++i) // next to the end, and one past it
            ASSERT_EQ(page(condition, i), expected(condition, i)) << "next to " << i;
        for (int i = count; i >= 0; --i)
            ASSERT_EQ(page(condition, i), expected(condition, i)) << "previous to " << i;
        std::mt19937 random(7);
        for (int jump = 0; jump < 40; ++jump) {
            const int from = static_cast<int>(random() % static_cast<unsigned>(count));
            const int to = static_cast<int>(random() % static_cast<unsigned>(count + 2)) - 1;
            store_.reset();
            ConnectionPool::closeThreadConnections();
            store_ = open<ReplyMsgDataSerialize>(StoreReplyMessage);
            ASSERT_EQ(page(condition, from), expected(condition, from)) << "jump to " << from;
            ASSERT_EQ(page(condition, to), expected(condition, to))
                << "jump from " << from << " to " << to;
        }
    }

    StorePtr<ReplyMsgDataSerialize> store_;
};

TEST_P(PagingTest, EveryRouteToAPageGivesItsRows) {
    for (const std::string condition : {"", "BandMobile = '5678'"})
        checkEveryRoute(condition);
}

// Rows whose IDs have no gaps are found by ID, not by walking to them; a
// gap made meanwhile sends the pager back to walking, with the same pages.
TEST_P(PagingTest, RowsWithoutGapsInTheirIdsGiveTheSamePages) {
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
         "INSERT INTO ReceiveMsgData (Mobile, Message, BandMobile) SELECT '139' || i, 'm', '9' "
         "FROM n");
    for (const std::string condition : {"BandMobile = '9'", "ID > 250", "ID > 250 OR ID = 3"})
        checkEveryRoute(condition);
    exec("DELETE FROM ReceiveMsgData WHERE ID = 300");
    checkEveryRoute("BandMobile = '9'");
}

TEST_P(PagingTest, PagesFollowRowsAddedOrRemovedMeanwhile) {
    const int middle = pages("") / 2;
    ASSERT_EQ(page("", middle), expected("", middle));
    const int countBefore = store_->getReplyMessageDataCount("");
    // Another connection adds newer rows and removes some of the page on screen.
    exec("INSERT INTO ReceiveMsgData (Mobile, Message) VALUES ('1', 'new'), ('2', 'new')");
    exec("DELETE FROM ReceiveMsgData WHERE ID IN (SELECT ID FROM ReceiveMsgData ORDER BY ID DESC "
         "LIMIT 3 OFFSET " +
         std::to_string(kPageSize * middle) + ")");
    EXPECT_EQ(store_->getReplyMessageDataCount(""), countBefore - 1) << "the count is fresh";
    EXPECT_EQ(page("", 0), expected("", 0));
    // Far pages are counted again; a page next to the one on screen starts
    // from its bound.
    const std::vector<int> next = page("", middle + 1);
    ASSERT_FALSE(next.empty());
    const std::vector<int> far = page("", 2);
    EXPECT_EQ(far, expected("", 2));
    EXPECT_EQ(page("", pages("") - 1), expected("", pages("") - 1));
    // Rows this store's own connection writes count as a change too.
    ReplyMessage row;
    row.Mobile = "3";
    ASSERT_EQ(1, store_->addReplyMessageData(row));
    EXPECT_EQ(store_->getReplyMessageDataCount(""), countBefore);
}

ON_EACH_ENGINE(PagingTest);

// The queue pages' counts: on a file they come from per-state counters kept
// by triggers, which must follow every way a row changes state; on a server
// from count(*). " AND 1 = 1" makes a condition the counters do not answer,
// so it is counted row by row.
class QueueCountTest : public RecstoreTest::EngineDatabase {
protected:
    StorePtr<SmsDataSerialize> queue = open<SmsDataSerialize>(StoreSmsQueue);

    void expectCountsAgree(const char* when) {
        SCOPED_TRACE(when);
        for (const char* condition :
             {"DataType=0", "DataType=1", "DataType=2", "DataType=3",
              "DataType=3 AND ClaimPort IS NULL", "DataType=3 AND ClaimPort IS NOT NULL"}) {
            SCOPED_TRACE(condition);
            EXPECT_EQ(queue->getSmsDataCount(condition),
                      queue->getSmsDataCount(std::string(condition) + " AND 1 = 1"));
        }
    }
};

TEST_P(QueueCountTest, CountsFollowEveryChangeOfState) {
    std::vector<SmsInfoData> rows(40);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].Mobile = std::to_string(13800000000LL + static_cast<long long>(i));
    ASSERT_EQ(1, queue->addSmsDatas(rows));
    SmsInfoData one;
    one.Mobile = "13900000000";
    ASSERT_EQ(1, queue->addSmsData(one));
    expectCountsAgree("queued");
    EXPECT_EQ(41, queue->getSmsDataCount("DataType=0"));

    std::vector<int> claimed;
    for (int i = 0; i < 6; ++i) {
        SmsInfoData row;
        ASSERT_EQ(1, queue->claimSmsData(1, "owner", row));
        claimed.push_back(row.ID);
    }
    expectCountsAgree("claimed");
    EXPECT_EQ(6, queue->getSmsDataCount("DataType=3 AND ClaimPort IS NOT NULL"));
    ASSERT_EQ(1, queue->finishSmsData(claimed[0], SmsSent, 1, "", true));
    ASSERT_EQ(1, queue->finishSmsData(claimed[1], SmsSent, 1, "", true));
    ASSERT_EQ(1, queue->finishSmsData(claimed[2], SmsFailed, 1, "+CMS ERROR: 38", true));
    ASSERT_EQ(1, queue->releaseSmsData(claimed[3]));
    ASSERT_EQ(1, queue->failInFlight(1, "owner", "interrupted") > 0 ? 1 : 0);
    expectCountsAgree("finished, released and failed");
    EXPECT_EQ(2, queue->getSmsDataCount("DataType=3 AND ClaimPort IS NULL"));

    ASSERT_EQ(1, queue->moveSmsData(claimed[2], SmsFailed, SmsWaiting));
    exec("UPDATE SmsQueueData SET DataType = 1 WHERE ID % 4 = 0 AND DataType = 0");
    exec("UPDATE SmsQueueData SET DataType = NULL WHERE ID = 5");
    exec("DELETE FROM SmsQueueData WHERE ID % 7 = 0");
    expectCountsAgree("moved, stopped and deleted");
    exec("DELETE FROM SmsQueueData");
    expectCountsAgree("emptied");
    EXPECT_EQ(0, queue->getSmsDataCount("DataType=3"));
}

ON_EACH_ENGINE(QueueCountTest);

} // namespace
