#include "FacadeFixture.h"
#include "facade/ScopedStore.h"

namespace {

using SettingsAndPortsTest = FacadeFixture;

TEST_F(SettingsAndPortsTest, CarrierPrefixesAreSplitAndConcatenatedUntrimmed) {
    settings_->setItemValue("ChinaMobile", "134,135");
    settings_->setItemValue("ChinaTelicom", "");
    settings_->setItemValue("ChinaUnicom", "130");
    std::vector<std::string> headers{"kept"};
    settings_->getMobileHeaders(headers);
    EXPECT_EQ(headers, (std::vector<std::string>{"kept", "134", "135", "", "130"}));

    settings_->setItemValue("ChinaUnicom", " 130 ,'x'");
    EXPECT_EQ(settings_->getItemValue("ChinaUnicom"), " 130 ,'x'");
    EXPECT_EQ(settings_->getItemValue("NoSuchSetting"), "");
}

class PortsTest : public FacadeFixture {
protected:
    DataMag::ComPortData stored(int port) {
        ScopedStore<DataMag::ComportDataSerialize> store(path_, "");
        DataMag::ComPortData row;
        EXPECT_EQ(store->getComport(port, row), 1) << "port " << port;
        return row;
    }
    int rowCount() {
        ScopedStore<DataMag::ComportDataSerialize> store(path_, "");
        std::vector<DataMag::ComPortData> rows;
        store->getAllComport(rows);
        return static_cast<int>(rows.size());
    }
};

TEST_F(PortsTest, SavingADetectedPortAgainChangesOnlyItsBand) {
    const DataMag::ComPortData detected{3, 0, 0, "", "", 100, "9600", -1, ""};
    EXPECT_EQ(ports_->saveComport(detected), 1);
    ports_->updateComport(3, 360, "13912345678", "user7", "9600");
    ports_->addSucessCount(3);
    ports_->addSucessCount(3);
    ports_->addFailCount(3);

    const DataMag::ComPortData again{3, 0, 0, "other", "000", 50, "115200", -1, ""};
    EXPECT_EQ(ports_->saveComport(again), 1);
    const DataMag::ComPortData row = stored(3);
    EXPECT_EQ(row.Band, "115200");
    EXPECT_EQ(row.Speed, 360);
    EXPECT_EQ(row.MobileNo, "13912345678");
    EXPECT_EQ(row.UserID, "user7");
    EXPECT_EQ(row.SuccessCount, 2);
    EXPECT_EQ(row.FailCount, 1);

    const DataMag::ComPortData fresh{5, 4, 2, "u", "m", 200, "57600", -1, ""};
    EXPECT_EQ(ports_->saveComport(fresh), 1);
    const DataMag::ComPortData inserted = stored(5);
    EXPECT_EQ(inserted.Speed, 200);
    EXPECT_EQ(inserted.Band, "57600");
    EXPECT_EQ(inserted.UserID, "u");
    EXPECT_EQ(inserted.MobileNo, "m");
    EXPECT_EQ(inserted.SuccessCount, 4);
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(PortsTest, CountersClearPerPortAndRemoveDeletesTheRow) {
    for (int port : {1, 2}) {
        ports_->saveComport(DataMag::ComPortData{port, 0, 0, "", "", 100, "9600", -1, ""});
        ports_->addSucessCount(port);
        ports_->addFailCount(port);
    }
    ports_->clearSuccessCount(1);
    EXPECT_EQ(stored(1).SuccessCount, 0);
    EXPECT_EQ(stored(1).FailCount, 1);
    ports_->clearFailCount(1);
    EXPECT_EQ(stored(1).FailCount, 0);
    EXPECT_EQ(stored(2).SuccessCount, 1);
    EXPECT_EQ(stored(2).FailCount, 1);

    ports_->removeComport(1);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(stored(2).Index, 2);
}

TEST_F(SettingsAndPortsTest, PagesHoldTheirFixedSizes) {
    prestore_->addPrestoreDatas(numbers(200));
    ASSERT_EQ(prestore_->sendPrestoreData({}, "x"), 1);
    prestore_->addPrestoreDatas(numbers(200));
    {
        ScopedStore<DataMag::ReplyMsgDataSerialize> replies(path_, "");
        ScopedStore<DataMag::SmsStatusSerialize> reports(path_, "");
        for (int i = 0; i < 101; ++i) {
            replies->addReplyMessageData(DataMag::ReplyMessage{0, "13800000000", "hi", {}, "", ""});
            reports->addSmsStatusData(DataMag::SmsStatus{0, "13800000000", "0", {}});
        }
    }

    std::vector<DataMag::SmsInfoData> queuePage;
    std::vector<DataMag::PrestoreData> prestorePage;
    std::vector<DataMag::ReplyMessage> replyPage;
    std::vector<DataMag::SmsStatus> statusPage;
    EXPECT_EQ(queue_->getSmsData("DataType=0", 0, queuePage), 1);
    EXPECT_EQ(prestore_->getPrestoreData("", 0, prestorePage), 1);
    EXPECT_EQ(replies_->getReplyMessageData("", 0, replyPage), 1);
    EXPECT_EQ(status_->getSmsStatusData("", 0, statusPage), 1);
    EXPECT_EQ(queuePage.size(), 180u);
    EXPECT_EQ(prestorePage.size(), 188u);
    EXPECT_EQ(replyPage.size(), 100u);
    EXPECT_EQ(statusPage.size(), 100u);

    EXPECT_EQ(queue_->getSmsDataCount("DataType=0"), 200);
    EXPECT_EQ(prestore_->getPrestoreDataCount(), 200);
    EXPECT_EQ(replies_->getReplyMessageDataCount(), 101);
    EXPECT_EQ(status_->getSmsStatusDataCount(), 101);

    const int newest = prestorePage.front().ID;
    EXPECT_EQ(prestore_->deletePrestoreData(newest), 1);
    EXPECT_EQ(prestore_->getPrestoreDataCount(), 199);
}

} // namespace
