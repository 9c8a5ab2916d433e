/*
 * Runs the message queue through its store on each engine: rows are added singly or in batches,
 * read back in pages, offered to a port and moved between states. A fresh database numbers its
 * rows from 1 in the order they are added, and the tests rely on this to name rows by ID. The
 * state constants equal the numbers in the conditions: 0 waiting, 1 stopped, 2 failed, 3 sent.
 * Choosing a row for a port and changing its state are separate calls here, so a row is offered
 * again until its state changes.
 */
#include "TempDatabase.h"
#include "recstore/SmsDataSerialize.h"

#include <algorithm>
#include <ctime>

using namespace DataMag;
using RecstoreTest::StorePtr;
using RecstoreTest::TempDatabase;

namespace {

// Port 0 binds the row to no port.
SmsInfoData message(int comPort, int dataType, const std::string& mobile = "13800000000") {
    SmsInfoData row;
    row.USERID = "Admin";
    row.Mobile = mobile;
    row.Message = "hello";
    row.ComPort = comPort;
    row.DataType = dataType;
    return row;
}

std::vector<int> ids(const std::vector<SmsInfoData>& rows) {
    std::vector<int> out;
    for (const auto& row : rows)
        out.push_back(row.ID);
    return out;
}

class QueueStore : public RecstoreTest::EngineDatabase {
protected:
    // This initializer runs once the base class is constructed, so the store is open before a test
    // body starts.
    StorePtr<SmsDataSerialize> store = open<SmsDataSerialize>(StoreSmsQueue);

    std::vector<SmsInfoData> page(const std::string& condition, int size, int index) {
        std::vector<SmsInfoData> rows;
        EXPECT_EQ(1, store->getSmsData(condition, size, index, rows));
        return rows;
    }
    // Gives the ID of the row the store would offer this port, or 0 for none, which no row has as
    // its ID.
    int claim(int port) {
        SmsInfoData row;
        return store->getOneSmsData(SmsWaiting, port, row) == 1 ? row.ID : 0;
    }
};

TEST_P(QueueStore, PagesOfOneStateComeNewestFirstWithoutGapsOrOverlap) {
    // 400 waiting rows with 100 stopped rows between them: every fifth row.
    std::vector<SmsInfoData> batch;
    std::vector<int> waiting;
    for (int i = 1; i <= 500; ++i) {
        // The loop counter doubles as the ID the row will get, so the expected list can be built
        // without reading the table.
        batch.push_back(message(0, i % 5 == 0 ? SmsStopped : SmsWaiting));
        if (i % 5 != 0)
            waiting.push_back(i);
    }
    ASSERT_EQ(1, store->addSmsDatas(batch));
    std::reverse(waiting.begin(), waiting.end());

    const struct {
        int index;
        // 400 waiting rows in pages of 180 make 180, 180 and 40; pages past the end are empty but
        // still succeed.
        std::size_t size;
    } cases[] = {{0, 180}, {1, 180}, {2, 40}, {3, 0}, {9, 0}};
    std::vector<int> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto rows = page("DataType=0", 180, c.index);
        ASSERT_EQ(c.size, rows.size());
        for (const auto& row : rows)
            EXPECT_EQ(SmsWaiting, row.DataType);
        const auto got = ids(rows);
        seen.insert(seen.end(), got.begin(), got.end());
    }
    // Comparing the joined pages with the full list catches a missing row, a repeated row and a
    // wrong order at once.
    EXPECT_EQ(waiting, seen);
    // A negative index reads as the first page.
    EXPECT_EQ(ids(page("DataType=0", 180, 0)), ids(page("DataType=0", 180, -1)));

    EXPECT_EQ(500, store->getSmsDataCount(""));
    EXPECT_EQ(400, store->getSmsDataCount("DataType=0"));
    EXPECT_EQ(100, store->getSmsDataCount("DataType=1"));
}

TEST_P(QueueStore, PagingKeepsAnOrConditionTogether) {
    std::vector<SmsInfoData> batch;
    for (int i = 1; i <= 30; ++i)
        batch.push_back(message(0, i % 3)); // states 1, 2, 0, 1, 2, 0, ...
    ASSERT_EQ(1, store->addSmsDatas(batch));
    // The second page must hold only rows of the condition, below the first page.
    const auto second = page("DataType=1 or DataType=2", 10, 1);
    ASSERT_EQ(10u, second.size());
    for (const auto& row : second)
        EXPECT_NE(SmsWaiting, row.DataType);
    EXPECT_EQ(14, second.front().ID);
    EXPECT_EQ(1, second.back().ID);
}

TEST_P(QueueStore, ConditionWithoutRowsGivesEmptyPages) {
    ASSERT_EQ(1, store->addSmsData(message(0, SmsWaiting)));
    for (int index : {-1, 0, 1, 2})
        EXPECT_TRUE(page("DataType=2", 180, index).empty()) << index;
    EXPECT_EQ(0, store->getSmsDataCount("DataType=2"));
}

TEST_P(QueueStore, ClaimTakesOldestWaitingRowOfThePortOrOfNoPort) {
    store->addSmsData(message(4, SmsWaiting)); // 1: other port
    store->addSmsData(message(5, SmsStopped)); // 2
    store->addSmsData(message(5, SmsFailed));  // 3
    store->addSmsData(message(5, SmsSent));    // 4
    // Row 1 waits but is bound to port 4, and the rows of port 5 are not waiting.
    EXPECT_EQ(0, claim(5));

    store->addSmsData(message(0, SmsWaiting)); // 5: any port
    store->addSmsData(message(5, SmsWaiting)); // 6: port 5
    EXPECT_EQ(5, claim(5));
    EXPECT_EQ(1, claim(4));
    // Port 0 is offered unbound rows only: it gets 5 although row 1 is older.
    EXPECT_EQ(5, claim(0));
    EXPECT_EQ(5, claim(5)) << "a claim candidate is not changed by the store";

    store->updateSmsDataStatus(5, SmsSent, false);
    EXPECT_EQ(6, claim(5));
    EXPECT_EQ(1, claim(4));
    // Rows 1 and 6 still wait, but both are bound to a port.
    EXPECT_EQ(0, claim(0));
    store->updateSmsDataStatus(6, SmsStopped, false);
    EXPECT_EQ(0, claim(5));
}

TEST_P(QueueStore, InsertWritesTheFieldsAndLeavesTimesToTheDatabase) {
    SmsInfoData row = message(7, SmsWaiting, "13912345678");
    row.SendCount = 2;
    row.ID = 999; // never written
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(1, store->addSmsData(row));
    const std::time_t after = std::time(nullptr);

    auto rows = page("DataType=0", 10, 0);
    ASSERT_EQ(1u, rows.size());
    const SmsInfoData& got = rows[0];
    EXPECT_EQ(1, got.ID);
    EXPECT_EQ("Admin", got.USERID);
    EXPECT_EQ("13912345678", got.Mobile);
    EXPECT_EQ("hello", got.Message);
    EXPECT_EQ(7, got.ComPort);
    EXPECT_EQ(2, got.SendCount);
    EXPECT_TRUE(got.SendTime.isNull());
    ASSERT_TRUE(got.ReceiveTime.isValid());
    // Times are kept in whole seconds, so the clock is read on both sides of the insert and equal
    // values pass.
    const std::time_t received = *got.ReceiveTime.toTimeT();
    EXPECT_GE(received, before);
    EXPECT_LE(received, after);
}

TEST_P(QueueStore, StateChangeCountsAttemptAndStampsSendTimeOnlyWhenMarkedSent) {
    SmsInfoData row = message(0, SmsWaiting);
    row.SendCount = 2;
    store->addSmsData(row);

    // The last argument, not the new state, decides about count and time: with false a row set to
    // sent keeps count 2 and no send time, while with true below a failed row gets count 3 and a
    // time.
    ASSERT_EQ(1, store->updateSmsDataStatus(1, SmsSent, false));
    auto rows = page("DataType=3", 10, 0);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(2, rows[0].SendCount);
    EXPECT_TRUE(rows[0].SendTime.isNull());

    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(1, store->updateSmsDataStatus(1, SmsFailed, true));
    const std::time_t after = std::time(nullptr);
    rows = page("DataType=2", 10, 0);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(3, rows[0].SendCount);
    ASSERT_TRUE(rows[0].SendTime.isValid());
    EXPECT_GE(*rows[0].SendTime.toTimeT(), before);
    EXPECT_LE(*rows[0].SendTime.toTimeT(), after);

    // An update that matches no row is still a success, and the count shows that none was
    // inserted.
    EXPECT_EQ(1, store->updateSmsDataStatus(12345, SmsSent, true)) << "a missing ID still runs";
    EXPECT_EQ(1, store->getSmsDataCount(""));
}

TEST_P(QueueStore, EmptyBatchInsertsNothing) {
    EXPECT_EQ(1, store->addSmsDatas({}));
    EXPECT_EQ(0, store->getSmsDataCount(""));
}

ON_EACH_ENGINE(QueueStore);

} // namespace
