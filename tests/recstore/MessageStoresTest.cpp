/*
 * Checks the stores for replies, status reports and stored numbers side by side on one database,
 * once per engine. The fixture opens all three before a test body starts, and its page helpers
 * reduce a page to its row IDs, so that paging can be checked as plain lists of numbers. Those
 * lists rely on a fresh database in which IDs count up from 1. The stores' calls return 1 for
 * success and not a number of rows; how many rows there are is asked separately.
 */
#include "TempDatabase.h"
#include "recstore/CADOException.h"
#include "recstore/PrestoreDataSerialize.h"
#include "recstore/ReplyMsgDataSerialize.h"
#include "recstore/SmsStatusSerialize.h"

using namespace DataMag;
using RecstoreTest::StorePtr;
using RecstoreTest::TempDatabase;

namespace {

// Works for any row type with an ID and keeps the order of the rows, so comparing the result
// checks the sorting as well as the content.
template <typename Row> std::vector<int> ids(const std::vector<Row>& rows) {
    std::vector<int> out;
    for (const auto& row : rows)
        out.push_back(row.ID);
    return out;
}

// Both ends are included: descending(4, 2) gives 4, 3, 2. A start below the end gives an empty
// list.
std::vector<int> descending(int from, int to) {
    std::vector<int> out;
    for (int id = from; id >= to; --id)
        out.push_back(id);
    return out;
}

class MessageStores : public RecstoreTest::EngineDatabase {
protected:
    // These initializers run while the fixture is constructed, before SetUp, so the base class
    // must have its database ready by the end of its own constructor.
    StorePtr<ReplyMsgDataSerialize> replies = open<ReplyMsgDataSerialize>(StoreReplyMessage);
    StorePtr<SmsStatusSerialize> reports = open<SmsStatusSerialize>(StoreSmsStatus);
    StorePtr<PrestoreDataSerialize> numbers = open<PrestoreDataSerialize>(StorePrestore);

    std::vector<int> replyPage(int size, int index) {
        std::vector<ReplyMessage> rows;
        // The empty condition selects all rows. The status is checked here, so a failed read is
        // not mistaken for an empty page.
        EXPECT_EQ(1, replies->getReplyMessageData("", size, index, rows));
        return ids(rows);
    }
    std::vector<int> reportPage(int size, int index) {
        std::vector<SmsStatus> rows;
        EXPECT_EQ(1, reports->getSmsStatusData("", size, index, rows));
        return ids(rows);
    }
    std::vector<int> numberPage(int size, int index) {
        std::vector<PrestoreData> rows;
        EXPECT_EQ(1, numbers->getPrestoreData("", size, index, rows));
        return ids(rows);
    }
    // Numbers the rows from 13900000000 upward, which needs the LL suffix because the value does
    // not fit in 32 bits.
    void addNumbers(int count) {
        std::vector<PrestoreData> batch(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            batch[static_cast<std::size_t>(i)].Mobile = std::to_string(13900000000LL + i);
        ASSERT_EQ(1, numbers->addPrestoreDatas(batch));
    }
};

TEST_P(MessageStores, ReplyPagesWalkFromNewestToOldest) {
    ReplyMessage reply;
    reply.Mobile = "13800000000";
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(1, replies->addReplyMessageData(reply));
    EXPECT_EQ(descending(250, 151), replyPage(100, 0));
    // An index below zero is treated as the first page.
    EXPECT_EQ(descending(250, 151), replyPage(100, -1));
    EXPECT_EQ(descending(150, 51), replyPage(100, 1));
    // The last page is short: 250 rows less two pages of 100 leave IDs 50 to 1. The page after it
    // is empty and not an error.
    EXPECT_EQ(descending(50, 1), replyPage(100, 2));
    EXPECT_TRUE(replyPage(100, 3).empty());
    EXPECT_EQ(250, replies->getReplyMessageDataCount(""));
}

TEST_P(MessageStores, ReportAndNumberPagesReadTheirOwnTables) {
    SmsStatus report;
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(1, reports->addSmsStatusData(report));
    // The tables get different sizes, 7 and 400, so a store reading another's table would give
    // wrong IDs and counts.
    addNumbers(400);
    // Pages count from zero, so index 1 with size 3 skips 7, 6 and 5 and shows 4, 3 and 2.
    EXPECT_EQ(descending(4, 2), reportPage(3, 1));
    // 400 - 188 + 1 = 213 is the lowest ID of the first page; the second ends at 25 and leaves 24
    // rows for the third.
    EXPECT_EQ(descending(400, 213), numberPage(188, 0));
    EXPECT_EQ(descending(212, 25), numberPage(188, 1));
    EXPECT_EQ(descending(24, 1), numberPage(188, 2));
    EXPECT_EQ(7, reports->getSmsStatusDataCount(""));
    EXPECT_EQ(400, numbers->getPrestoreDataCount());
}

TEST_P(MessageStores, EmptyTablesGiveEmptyPagesAndZeroCounts) {
    // Even a first page has no rows here, and each read must still report success, which the
    // helpers check.
    for (int index : {-1, 0, 1, 5}) {
        EXPECT_TRUE(replyPage(100, index).empty());
        EXPECT_TRUE(reportPage(100, index).empty());
        EXPECT_TRUE(numberPage(188, index).empty());
    }
    EXPECT_EQ(0, replies->getReplyMessageDataCount(""));
    EXPECT_EQ(0, reports->getSmsStatusDataCount(""));
    EXPECT_EQ(0, numbers->getPrestoreDataCount());
}

TEST_P(MessageStores, InsertedRowsReadBackWithTheirTimes) {
    ReplyMessage reply;
    reply.Mobile = "13811112222";
    reply.Message = "ok";
    // A leap day two seconds before midnight: a rounding or time zone shift on the way through the
    // database would show as another date.
    reply.ReceiveTime = DateTime(2024, 2, 29, 23, 59, 58);
    reply.UserID = "u1";
    reply.BandMobile = "13900001111";
    replies->addReplyMessageData(reply);

    SmsStatus report;
    report.Mobile = "13811112222";
    report.Status = "delivered";
    // A null time has to be stored as null and read back as null, not turned into some default
    // date.
    report.ReceiveTime = DateTime::null();
    reports->addSmsStatusData(report);

    std::vector<ReplyMessage> gotReplies;
    replies->getReplyMessageData("", 100, 0, gotReplies);
    ASSERT_EQ(1u, gotReplies.size());
    EXPECT_EQ(1, gotReplies[0].ID);
    EXPECT_EQ("13811112222", gotReplies[0].Mobile);
    EXPECT_EQ("ok", gotReplies[0].Message);
    EXPECT_EQ(DateTime(2024, 2, 29, 23, 59, 58), gotReplies[0].ReceiveTime);
    EXPECT_EQ("u1", gotReplies[0].UserID);
    EXPECT_EQ("13900001111", gotReplies[0].BandMobile);

    std::vector<SmsStatus> gotReports;
    reports->getSmsStatusData("", 100, 0, gotReports);
    ASSERT_EQ(1u, gotReports.size());
    EXPECT_EQ("delivered", gotReports[0].Status);
    EXPECT_TRUE(gotReports[0].ReceiveTime.isNull());
}

TEST_P(MessageStores, DeletesRemoveJustTheRowsOfTheCondition) {
    ReplyMessage reply;
    SmsStatus report;
    for (int i = 0; i < 5; ++i) {
        replies->addReplyMessageData(reply);
        reports->addSmsStatusData(report);
    }
    addNumbers(5);

    EXPECT_EQ(1, replies->deleteReplyMessageData("ID=2"));
    // Two rows go and the result is still 1, as it is further down for a condition that matches no
    // row. Callers cannot learn from it how many rows were deleted.
    EXPECT_EQ(1, reports->deleteSmsStatusData("ID = 1 or ID = 5"));
    EXPECT_EQ(1, numbers->deletePrestoreData("ID = 3"));
    EXPECT_EQ(1, numbers->deletePrestoreData("ID = 42")) << "no row satisfies it";
    EXPECT_EQ((std::vector<int>{5, 4, 3, 1}), replyPage(10, 0));
    EXPECT_EQ((std::vector<int>{4, 3, 2}), reportPage(10, 0));
    EXPECT_EQ((std::vector<int>{5, 4, 2, 1}), numberPage(10, 0));

    // An empty condition means the whole table here too, so a caller that builds its condition
    // from input must not let it end up empty by accident.
    EXPECT_EQ(1, numbers->deletePrestoreData(""));
    EXPECT_EQ(0, numbers->getPrestoreDataCount());
}

TEST_P(MessageStores, AllNumbersOfAConditionAndDuplicatesListedTwice) {
    PrestoreData number;
    number.Mobile = "13812345678";
    numbers->addPrestoreData(number);
    numbers->addPrestoreData(number);
    number.Mobile = "13900000000";
    numbers->addPrestoreData(number);

    std::vector<PrestoreData> all;
    ASSERT_EQ(1, numbers->getPrestoreData("", all));
    ASSERT_EQ(3u, all.size());
    // The two equal numbers are kept as separate rows with IDs 1 and 2; the store does not merge
    // them.
    EXPECT_EQ(all[0].Mobile, all[1].Mobile);

    std::vector<PrestoreData> picked;
    // This overload has no paging and lists the rows from the oldest up, 1 then 3, while the paged
    // one starts with the newest.
    ASSERT_EQ(1, numbers->getPrestoreData("ID = 1 or ID = 3", picked));
    EXPECT_EQ((std::vector<int>{1, 3}), ids(picked));
}

TEST_P(MessageStores, BatchKeepsTheRowsBeforeAFailure) {
    // A batch without rows succeeds and stores nothing.
    EXPECT_EQ(1, numbers->addPrestoreDatas({}));
    EXPECT_EQ(0, numbers->getPrestoreDataCount());

    // Each engine gets its own means of refusing one value, so that the same batch breaks at the
    // same row on both.
    if (GetParam() == RecstoreTest::Engine::Postgres)
        exec("ALTER TABLE PreStoreData ADD CONSTRAINT reject CHECK (Mobile <> 'bad')");
    else
        exec("CREATE TRIGGER reject BEFORE INSERT ON PreStoreData WHEN NEW.Mobile = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'rejected'); END");
    std::vector<PrestoreData> batch(4);
    batch[0].Mobile = "1";
    batch[1].Mobile = "2";
    batch[2].Mobile = "bad";
    batch[3].Mobile = "4";
    // Rows 1 and 2 are stored, the third is refused and raises, and the fourth is not stored,
    // which leaves a count of 2. A caller that repeats the whole batch after such an error would
    // store the first rows twice.
    EXPECT_THROW(numbers->addPrestoreDatas(batch), CADOException);
    EXPECT_EQ(2, numbers->getPrestoreDataCount());
    // The connection is usable afterwards: no transaction was left open.
    PrestoreData more;
    more.Mobile = "5";
    EXPECT_EQ(1, numbers->addPrestoreData(more));
    // A store opened separately counts 2 + 1 = 3, so the rows kept from the batch and the later
    // one are not known to the first store alone.
    auto other = open<PrestoreDataSerialize>(StorePrestore);
    EXPECT_EQ(3, other->getPrestoreDataCount());
}

ON_EACH_ENGINE(MessageStores);

} // namespace
