#include "TempDatabase.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"
#include "recstore/ComportDataSerialize.h"
#include "recstore/SystemSettingSerialize.h"

using namespace DataMag;
using RecstoreTest::StorePtr;
using RecstoreTest::TempDatabase;

namespace {

ComPortData port(int index) {
    ComPortData row;
    row.Index = index;
    row.SuccessCount = 4;
    row.FailCount = 2;
    row.UserID = "user" + std::to_string(index);
    row.MobileNo = "1390000000" + std::to_string(index);
    row.Speed = 300;
    row.Band = "115200";
    return row;
}

class ConfigStores : public RecstoreTest::EngineDatabase {
protected:
    StorePtr<ComportDataSerialize> ports = open<ComportDataSerialize>(StoreComPort);
    StorePtr<SystemSettingSerialize> settings = open<SystemSettingSerialize>(StoreSystemSetting);

    ComPortData get(int index) {
        ComPortData row;
        EXPECT_EQ(1, ports->getComport(index, row));
        return row;
    }
    int settingRows(const std::string& name) {
        CADODatabase db;
        db.open(buildConnectionString(path(), ""));
        CADORecordset rs(db);
        rs.open("SELECT count(*) AS n FROM SystemSetting WHERE ItemName = ?", {name});
        int n = -1;
        rs.getLong("n", n);
        return n;
    }
};

TEST_P(ConfigStores, EmptyPortTableListsNothing) {
    std::vector<ComPortData> all;
    EXPECT_EQ(0, ports->getAllComport(all));
    EXPECT_TRUE(all.empty());
    ComPortData row;
    EXPECT_EQ(0, ports->getComport(3, row));
    EXPECT_EQ(-1, row.Index);
}

TEST_P(ConfigStores, PortRowIsAddedReadUpdatedAndRemovedByIndex) {
    ASSERT_EQ(1, ports->addComport(port(3)));
    ASSERT_EQ(1, ports->addComport(port(5)));

    ComPortData got = get(3);
    EXPECT_EQ(1, got.ID);
    EXPECT_EQ(3, got.Index);
    EXPECT_EQ(4, got.SuccessCount);
    EXPECT_EQ(2, got.FailCount);
    EXPECT_EQ("user3", got.UserID);
    EXPECT_EQ("13900000003", got.MobileNo);
    EXPECT_EQ(300, got.Speed);
    EXPECT_EQ("115200", got.Band);

    ComPortData changed = port(3);
    changed.UserID = "other";
    changed.MobileNo = "";
    changed.Speed = 60;
    changed.Band = "9600";
    changed.SuccessCount = 99; // not written by an update
    ASSERT_EQ(1, ports->updateComport(changed));
    got = get(3);
    EXPECT_EQ("other", got.UserID);
    EXPECT_EQ("", got.MobileNo);
    EXPECT_EQ(60, got.Speed);
    EXPECT_EQ("9600", got.Band);
    EXPECT_EQ(4, got.SuccessCount);
    EXPECT_EQ("user5", get(5).UserID);

    ports->removeComport(3);
    std::vector<ComPortData> all;
    EXPECT_EQ(1, ports->getAllComport(all));
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(5, all[0].Index);
}

// The host that drives a port reads back; a new port belongs to none.
TEST_P(ConfigStores, PortsReadTheHostThatDrivesThem) {
    ports->addComport(port(3));
    ports->addComport(port(5));
    exec("UPDATE ComPort SET Host = 'rack-b' WHERE \"Index\" = 5");
    EXPECT_EQ("", get(3).Host);
    EXPECT_EQ("rack-b", get(5).Host);
}

TEST_P(ConfigStores, CountersAddAndClearOnTheirPortOnly) {
    ports->addComport(port(3));
    ports->addComport(port(5));
    ports->addSucessCount(1, 3);
    ports->addSucessCount(1, 3);
    ports->addFailCount(1, 3);
    ports->addSucessCount(1, 7); // no such port: nothing changes
    EXPECT_EQ(6, get(3).SuccessCount);
    EXPECT_EQ(3, get(3).FailCount);
    EXPECT_EQ(4, get(5).SuccessCount);

    ports->clearSuccessCount(3);
    EXPECT_EQ(0, get(3).SuccessCount);
    EXPECT_EQ(3, get(3).FailCount);
    ports->clearFailCount(3);
    EXPECT_EQ(0, get(3).FailCount);
    EXPECT_EQ(2, get(5).FailCount);

    std::vector<ComPortData> all;
    ports->getAllComport(all);
    EXPECT_EQ(2u, all.size());
}

TEST_P(ConfigStores, SetInsertsThenUpdatesOneRow) {
    EXPECT_EQ("", settings->getItemValue("Comport3MsgID"));
    EXPECT_EQ(1, settings->setItemValue("Comport3MsgID", "5"));
    EXPECT_EQ("5", settings->getItemValue("Comport3MsgID"));
    EXPECT_EQ(1, settings->setItemValue("Comport3MsgID", "6"));
    EXPECT_EQ("6", settings->getItemValue("Comport3MsgID"));
    EXPECT_EQ(1, settingRows("Comport3MsgID"));
}

TEST_P(ConfigStores, AddRefusesAnExistingName) {
    EXPECT_EQ(1, settings->addItemValue("TestComportRange", "80"));
    EXPECT_EQ(-1, settings->addItemValue("TestComportRange", "90"));
    EXPECT_EQ("80", settings->getItemValue("TestComportRange"));
    EXPECT_EQ(1, settingRows("TestComportRange"));
    EXPECT_EQ("", settings->getItemValue("testcomportrange")) << "names match exactly";
}

ON_EACH_ENGINE(ConfigStores);

} // namespace
