#include "FacadeFixture.h"
#include "recstore/CADOException.h"
#include "recstore/ConnectionPool.h"

#include <chrono>
#include <functional>
#include <future>

namespace {

using FrameTest = FacadeFixture;

struct ThrowingCall {
    const char* table;
    std::function<void()> call;
};

// With its table gone every store call fails inside the database; each
// facade must hand its store back (the thread keeps one connection, nothing
// more, and no transaction on it) and let the error pass.
TEST_F(FrameTest, EveryFacadeReleasesItsStoreWhenTheStoreThrows) {
    const std::vector<ThrowingCall> calls = {
        {"SmsQueueData",
         [this] {
             DataMag::SmsInfoData row;
             queue_->claimSmsData(row, 1);
         }},
        {"SmsQueueData", [this] { queue_->getSmsDataCount("Mobile <> ''"); }},
        {"SmsQueueData", [this] { queue_->addComportSmsDatas({"13800000000"}, "x", 1); }},
        {"ReceiveMsgData", [this] { replies_->getReplyMessageDataCount(); }},
        {"SmsStatus",
         [this] {
             std::vector<DataMag::SmsStatus> rows;
             status_->getSmsStatusData("", 0, rows);
         }},
        {"PreStoreData", [this] { prestore_->sendPrestoreData({}, "x"); }},
        {"SystemSetting",
         [this] {
             std::vector<std::string> headers;
             settings_->getMobileHeaders(headers);
         }},
        {"ComPort", [this] { ports_->addSucessCount(1); }},
    };
    ASSERT_EQ(openDescriptorsOnDatabase(), 0);
    // The thread's connection holds the file, its log and its index; SQLite
    // may hold back one more, of exec's closed connection, while ours has locks.
    constexpr int kPooled = 4;
    for (const ThrowingCall& c : calls) {
        SCOPED_TRACE(c.table);
        exec(std::string("ALTER TABLE ") + c.table + " RENAME TO Away");
        EXPECT_THROW(c.call(), DataMag::CADOException);
        EXPECT_LE(openDescriptorsOnDatabase(), kPooled);
        // exec writes on a connection of its own: a transaction left open would block it.
        exec(std::string("ALTER TABLE Away RENAME TO ") + c.table);
    }
    DataMag::ConnectionPool::closeThreadConnections();
    EXPECT_EQ(openDescriptorsOnDatabase(), 0);
}

TEST_F(FrameTest, AFailedClaimLeavesTheClaimLockFree) {
    ASSERT_EQ(queue_->addComportSmsDatas({"13800000000"}, "x", 1), 1);
    exec("ALTER TABLE SmsQueueData RENAME TO Away");
    DataMag::SmsInfoData row;
    EXPECT_THROW(queue_->claimSmsData(row, 1), DataMag::CADOException);
    exec("ALTER TABLE Away RENAME TO SmsQueueData");

    // A held lock would block this claim for good; the wait only bounds the test.
    auto claim = std::async(std::launch::async, [this] {
        DataMag::SmsInfoData claimed;
        return queue_->claimSmsData(claimed, 1);
    });
    ASSERT_EQ(claim.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(claim.get(), 1);
    DataMag::ConnectionPool::closeThreadConnections();
    EXPECT_EQ(openDescriptorsOnDatabase(), 0) << "the claiming thread kept nothing open";
}

TEST_F(FrameTest, WithoutAStoreFactoryEveryOperationGivesItsFailureValue) {
    ASSERT_EQ(prestore_->getPrestoreDataCount(), 0);
    prestore_->addPrestoreData("13800000000");
    dataManager_.reset();

    DataMag::SmsInfoData row;
    std::vector<DataMag::SmsInfoData> queueRows;
    std::vector<DataMag::PrestoreData> prestoreRows;
    EXPECT_EQ(queue_->claimSmsData(row, 1), 0);
    EXPECT_EQ(queue_->updateSmsDataStatus(1, 3, true), 0);
    EXPECT_EQ(queue_->getSmsData("DataType=0", 0, queueRows), 0);
    EXPECT_EQ(queue_->getSmsDataCount(""), 0);
    EXPECT_EQ(queue_->addComportSmsDatas({"13800000000"}, "x", 1), 0);
    EXPECT_EQ(replies_->getReplyMessageDataCount(), 0);
    EXPECT_EQ(status_->getSmsStatusDataCount(), 0);
    EXPECT_EQ(prestore_->getPrestoreData("", 0, prestoreRows), 0);
    EXPECT_EQ(prestore_->deletePrestoreData(1), 0);
    EXPECT_EQ(prestore_->sendPrestoreData({}, "x"), 0);
    EXPECT_EQ(settings_->getItemValue("ChinaMobile"), "");
    EXPECT_EQ(ports_->saveComport(DataMag::ComPortData{}), 0);

    dataManager_ = std::make_unique<DataMag::DataManager>();
    EXPECT_EQ(prestore_->getPrestoreDataCount(), 1) << "nothing was dispatched or deleted";
    EXPECT_EQ(queue_->getSmsDataCount(""), 0);
}

} // namespace
