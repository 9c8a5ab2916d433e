#include "FacadeFixture.h"
#include "recstore/CADOException.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace {

class DispatchTest : public FacadeFixture {
protected:
    void SetUp() override {
        FacadeFixture::SetUp();
        prestore_->addPrestoreDatas(numbers(10)); // IDs 1 to 10, 13800000000 + ID - 1
    }

    std::multiset<std::string> queuedMobiles() {
        std::multiset<std::string> mobiles;
        for (const auto& row : queueRows())
            mobiles.insert(row.Mobile);
        return mobiles;
    }

    std::set<int> prestoreIds() {
        std::set<int> ids;
        for (const auto& row : prestoreRows())
            ids.insert(row.ID);
        return ids;
    }
};

TEST_F(DispatchTest, SelectedIdsQueueAndRemoveExactlyThoseNumbers) {
    EXPECT_EQ(PrestoreDataOp::buildIdCondition({4, 9}), "ID = 4 or ID = 9");
    EXPECT_EQ(PrestoreDataOp::buildIdCondition({}), "");

    EXPECT_EQ(prestore_->sendPrestoreData({4, 9}, "你好"), 1);

    EXPECT_EQ(queuedMobiles(), (std::multiset<std::string>{"13800000003", "13800000008"}));
    EXPECT_EQ(prestoreIds(), (std::set<int>{1, 2, 3, 5, 6, 7, 8, 10}));
    for (const auto& row : queueRows()) {
        EXPECT_EQ(row.Message, "你好");
        EXPECT_EQ(row.USERID, "Admin");
        EXPECT_EQ(row.ComPort, 0);
        EXPECT_EQ(row.DataType, DataMag::SmsWaiting);
        EXPECT_EQ(row.SendCount, 0);
    }
}

TEST_F(DispatchTest, AnEmptySelectionQueuesEveryNumberAndEmptiesThePreStore) {
    prestore_->addPrestoreData("13800000000"); // a duplicate is queued twice
    EXPECT_EQ(prestore_->sendPrestoreData({}, "all"), 1);

    auto expected = numbers(10);
    expected.push_back("13800000000");
    EXPECT_EQ(queuedMobiles(), std::multiset<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(prestore_->getPrestoreDataCount(), 0);
    // Nothing left: nothing queued, still done.
    EXPECT_EQ(prestore_->sendPrestoreData({}, "again"), 1);
    EXPECT_EQ(queue_->getSmsDataCount(""), 11);
}

TEST_F(DispatchTest, SelectionsLongerThanOneConditionAreDispatchedWhole) {
    prestore_->addPrestoreDatas(numbers(990, 13900000000)); // IDs 11 to 1000
    std::vector<int> ids;
    for (int id = 2; id <= 1000; id += 2)
        ids.push_back(id);
    ids.push_back(5000); // no such row
    EXPECT_EQ(prestore_->sendPrestoreData(ids, "x"), 1);
    EXPECT_EQ(queue_->getSmsDataCount(""), 500);
    const auto left = prestoreIds();
    EXPECT_EQ(left.size(), 500u);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](int id) { return id % 2 == 1; }));
}

TEST_F(DispatchTest, AFailingQueueLeavesEveryPreStoredNumber) {
    exec("ALTER TABLE SmsQueueData RENAME TO Away");
    EXPECT_THROW(prestore_->sendPrestoreData({}, "x"), DataMag::CADOException);
    EXPECT_THROW(prestore_->sendPrestoreData({4, 9}, "x"), DataMag::CADOException);
    EXPECT_EQ(prestore_->getPrestoreDataCount(), 10);
    exec("ALTER TABLE Away RENAME TO SmsQueueData");
}

TEST_F(DispatchTest, ARefusedRowPartWayQueuesNoneAndTheRetryQueuesAllOnce) {
    prestore_->addPrestoreDatas(numbers(19990, 13900000000)); // 20,000 in all
    // Row 15,001 of the dispatch is refused, as a full disk or a lock would.
    exec("CREATE TRIGGER RefuseOne BEFORE INSERT ON SmsQueueData "
         "WHEN (SELECT count(*) FROM SmsQueueData) >= 15000 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(prestore_->sendPrestoreData({}, "x"), DataMag::CADOException);
    std::vector<int> some{1, 2, 3};
    exec("DROP TRIGGER RefuseOne");
    exec("CREATE TRIGGER RefuseOne BEFORE INSERT ON SmsQueueData WHEN NEW.Mobile = '13800000002' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(prestore_->sendPrestoreData(some, "x"), DataMag::CADOException);
    EXPECT_EQ(prestore_->getPrestoreDataCount(), 20000);
    EXPECT_EQ(queue_->getSmsDataCount(""), 0);

    exec("DROP TRIGGER RefuseOne");
    EXPECT_EQ(prestore_->sendPrestoreData({}, "x"), 1);
    EXPECT_EQ(prestore_->getPrestoreDataCount(), 0);
    EXPECT_EQ(queue_->getSmsDataCount(""), 20000);
    EXPECT_EQ(queue_->getSmsDataCount("ID IN (SELECT ID FROM SmsQueueData GROUP BY Mobile "
                                      "HAVING count(*) > 1)"),
              0)
        << "no number queued twice";
}

TEST_F(DispatchTest, SendToAllDeletesOnlyTheRowsItRead) {
    std::vector<DataMag::PrestoreData> read(3);
    read[0].ID = 3;
    read[1].ID = 17;
    read[2].ID = 5;
    EXPECT_EQ(PrestoreDataOp::buildReadAllCondition(read), "ID <= 17");
    EXPECT_EQ(PrestoreDataOp::buildReadAllCondition({}), "");

    // Numbers keep arriving while dispatches run; none may vanish without
    // being queued, whenever it arrives between a read and its delete.
    std::atomic<bool> stop{false};
    std::atomic<int> added{10};
    std::jthread importer([&] {
        long long next = 13700000000;
        while (!stop) {
            prestore_->addPrestoreData(std::to_string(next++));
            ++added;
        }
    });
    for (int round = 0; round < 20 || added < 500; ++round)
        ASSERT_EQ(prestore_->sendPrestoreData({}, "x"), 1);
    stop = true;
    importer.join();

    EXPECT_EQ(queue_->getSmsDataCount("") + prestore_->getPrestoreDataCount(), added.load());
}

} // namespace
