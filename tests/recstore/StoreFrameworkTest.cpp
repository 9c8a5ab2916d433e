#include "TempDatabase.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/ComportDataSerialize.h"
#include "recstore/ConnectionPool.h"
#include "recstore/PrestoreDataSerialize.h"
#include "recstore/ReplyMsgDataSerialize.h"
#include "recstore/SmsDataSerialize.h"
#include "recstore/SmsStatusSerialize.h"
#include "recstore/SystemSettingSerialize.h"

#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

using namespace DataMag;
using RecstoreTest::StorePtr;
using RecstoreTest::TempDatabase;

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Descriptors of this process that are open on the file.
int openDescriptors(const std::string& path) {
    const auto file = std::filesystem::canonical(path);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && target == file)
            ++count;
    }
    return count;
}

using StoreFramework = TempDatabase;

TEST(Records, DefaultsAndOneClockReadForBothQueueTimes) {
    const ComPortData port;
    EXPECT_EQ(-1, port.Index);
    EXPECT_EQ(100, port.Speed);
    EXPECT_EQ("9600", port.Band);
    const std::time_t before = std::time(nullptr);
    const SmsInfoData message;
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(message.SendTime, message.ReceiveTime);
    ASSERT_TRUE(message.SendTime.isValid());
    EXPECT_GE(*message.SendTime.toTimeT(), before);
    EXPECT_LE(*message.SendTime.toTimeT(), after);
    EXPECT_EQ(SmsWaiting, message.DataType);
    EXPECT_TRUE(ReplyMessage().ReceiveTime.isValid()) << "zero date";
}

TEST_F(StoreFramework, TypeCodesSelectTheStoreClasses) {
    DataManager& manager = DataManager::getSingleton();
    const std::vector<std::pair<int, std::function<bool(DataSerialize*)>>> cases = {
        {0, [](DataSerialize* s) { return dynamic_cast<ComportDataSerialize*>(s) != nullptr; }},
        {1, [](DataSerialize* s) { return dynamic_cast<SmsDataSerialize*>(s) != nullptr; }},
        {2, [](DataSerialize* s) { return dynamic_cast<SystemSettingSerialize*>(s) != nullptr; }},
        {3, [](DataSerialize* s) { return dynamic_cast<ReplyMsgDataSerialize*>(s) != nullptr; }},
        {4, [](DataSerialize* s) { return dynamic_cast<SmsStatusSerialize*>(s) != nullptr; }},
        {5, [](DataSerialize* s) { return dynamic_cast<PrestoreDataSerialize*>(s) != nullptr; }},
    };
    for (const auto& [code, isRightClass] : cases) {
        DataSerialize* store = manager.createDataSerialize(code);
        EXPECT_TRUE(isRightClass(store)) << code;
        manager.releaseDataSerialize(store);
    }
    EXPECT_EQ(nullptr, manager.createDataSerialize(6));
    EXPECT_EQ(nullptr, manager.createDataSerialize(-1));
    manager.releaseDataSerialize(nullptr);
}

TEST_F(StoreFramework, UnconnectedStoresReturnFailureValuesWithoutTouchingTheFile) {
    const std::string before = fileBytes(path());
    auto queue = unconnected<SmsDataSerialize>(StoreSmsQueue);
    auto replies = unconnected<ReplyMsgDataSerialize>(StoreReplyMessage);
    auto reports = unconnected<SmsStatusSerialize>(StoreSmsStatus);
    auto numbers = unconnected<PrestoreDataSerialize>(StorePrestore);
    auto ports = unconnected<ComportDataSerialize>(StoreComPort);
    auto settings = unconnected<SystemSettingSerialize>(StoreSystemSetting);

    std::vector<SmsInfoData> messages;
    std::vector<ReplyMessage> replyRows;
    std::vector<SmsStatus> reportRows;
    std::vector<PrestoreData> numberRows;
    std::vector<ComPortData> portRows;
    SmsInfoData message;
    ComPortData port;
    port.Index = 3;
    const struct {
        const char* name;
        std::function<int()> call;
        int failure;
    } cases[] = {
        {"getSmsData", [&] { return queue->getSmsData("DataType=0", 180, 0, messages); }, 0},
        {"getOneSmsData", [&] { return queue->getOneSmsData(0, 3, message); }, 0},
        {"addSmsData", [&] { return queue->addSmsData(message); }, 0},
        {"addSmsDatas", [&] { return queue->addSmsDatas({message}); }, 0},
        {"getSmsDataCount", [&] { return queue->getSmsDataCount(""); }, -1},
        {"updateSmsDataStatus", [&] { return queue->updateSmsDataStatus(1, 3, true); }, 0},
        {"getReplyMessageData", [&] { return replies->getReplyMessageData("", 100, 0, replyRows); },
         0},
        {"addReplyMessageData", [&] { return replies->addReplyMessageData({}); }, 0},
        {"getReplyMessageDataCount", [&] { return replies->getReplyMessageDataCount(""); }, -1},
        {"deleteReplyMessageData", [&] { return replies->deleteReplyMessageData("ID=1"); }, 0},
        {"getSmsStatusData", [&] { return reports->getSmsStatusData("", 100, 0, reportRows); }, 0},
        {"addSmsStatusData", [&] { return reports->addSmsStatusData({}); }, 0},
        {"getSmsStatusDataCount", [&] { return reports->getSmsStatusDataCount(""); }, -1},
        {"deleteSmsStatusData", [&] { return reports->deleteSmsStatusData("ID=1"); }, 0},
        {"getPrestoreData page", [&] { return numbers->getPrestoreData("", 188, 0, numberRows); },
         0},
        {"getPrestoreData all", [&] { return numbers->getPrestoreData("", numberRows); }, 0},
        {"addPrestoreData", [&] { return numbers->addPrestoreData({}); }, 0},
        {"addPrestoreDatas", [&] { return numbers->addPrestoreDatas({PrestoreData{}}); }, 0},
        {"getPrestoreDataCount", [&] { return numbers->getPrestoreDataCount(); }, -1},
        {"deletePrestoreData", [&] { return numbers->deletePrestoreData(""); }, 0},
        {"getAllComport", [&] { return ports->getAllComport(portRows); }, 0},
        {"getComport", [&] { return ports->getComport(3, port); }, 0},
        {"addComport", [&] { return ports->addComport(port); }, 0},
        {"updateComport", [&] { return ports->updateComport(port); }, 0},
        {"setItemValue", [&] { return settings->setItemValue("a", "b"); }, 0},
        {"addItemValue", [&] { return settings->addItemValue("a", "b"); }, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.failure, c.call()) << c.name;
    EXPECT_EQ("", settings->getItemValue("ChinaMobile"));
    ports->removeComport(3);
    ports->addSucessCount(1, 3);
    ports->addFailCount(1, 3);
    ports->clearSuccessCount(3);
    ports->clearFailCount(3);

    EXPECT_TRUE(messages.empty() && replyRows.empty() && reportRows.empty() && numberRows.empty() &&
                portRows.empty());
    EXPECT_EQ(0, openDescriptors(path()));
    EXPECT_EQ(before, fileBytes(path()));
}

TEST_F(StoreFramework, InitializeTwiceKeepsOneConnection) {
    auto store = unconnected<PrestoreDataSerialize>(StorePrestore);
    ASSERT_EQ(1, store->initialize(path(), ""));
    const int afterFirst = openDescriptors(path());
    EXPECT_GE(afterFirst, 1);
    ASSERT_EQ(1, store->initialize(path(), ""));
    EXPECT_EQ(afterFirst, openDescriptors(path()));
    EXPECT_EQ(0, store->getPrestoreDataCount());
    // The connection stays with the thread for the next store.
    store.reset();
    EXPECT_EQ(afterFirst, openDescriptors(path()));
    ConnectionPool::closeThreadConnections();
    EXPECT_EQ(0, openDescriptors(path()));
}

TEST_F(StoreFramework, ConnectionTextCarriesPathAndPassword) {
    EXPECT_EQ("Data Source=/tmp/a.db;Password=;", buildConnectionString("/tmp/a.db", ""));
    EXPECT_EQ("Data Source=/tmp/a.db;Password=pw;", buildConnectionString("/tmp/a.db", "pw"));
    // A path with a semicolon still opens the right file.
    const std::string odd = (std::filesystem::path(path()).parent_path() / "a;b.db").string();
    ensureDatabase(odd);
    CADODatabase db;
    ASSERT_TRUE(db.open(buildConnectionString(odd, "")));
    EXPECT_TRUE(db.isOpen());
}

TEST_F(StoreFramework, UnopenableFileRaisesFromInitializeWithoutShowingThePassword) {
    const std::string missing = path() + ".missing";
    auto store = unconnected<SmsDataSerialize>(StoreSmsQueue);
    EXPECT_THROW(store->initialize(missing, "s3cret"), CADOException);
    EXPECT_EQ(-1, store->getSmsDataCount("")) << "the store stays unconnected";
    EXPECT_FALSE(std::filesystem::exists(missing)) << "open never creates a file";

    CADODatabase db;
    try {
        db.open(buildConnectionString(missing, "s3cret"));
        FAIL() << "open of a missing file returned";
    } catch (const CADOException& e) {
        EXPECT_EQ(db.getLastErrorCode(), e.getCode());
        EXPECT_EQ(db.getErrorDescription(), e.getDescription());
    }
    const std::string& record = db.getLastErrorString();
    EXPECT_EQ(0u, record.rfind("Connection String = Data Source=" + missing +
                                   ";Password=;\n"
                                   "CADODataBase Error\n\tCode = ",
                               0))
        << record;
    EXPECT_NE(std::string::npos, record.find("\tSource = SQLite\n"));
    EXPECT_EQ(std::string::npos, record.find("s3cret"));

    std::ofstream(path() + ".garbage") << "Standard Jet DB, not ours";
    EXPECT_THROW(store->initialize(path() + ".garbage", ""), CADOException);
}

TEST_F(StoreFramework, TextsFromOutsideAreStoredAndReadBackUnchanged) {
    const std::vector<std::string> texts = {
        "it's",        "say \"hi\"", "'; drop table SmsQueueData; --", "你好，世界", "a,b;c", "",
        "line\nbreak", "100%_?"};
    auto queue = open<SmsDataSerialize>(StoreSmsQueue);
    auto replies = open<ReplyMsgDataSerialize>(StoreReplyMessage);
    auto settings = open<SystemSettingSerialize>(StoreSystemSetting);
    for (const std::string& text : texts) {
        SmsInfoData message;
        message.USERID = text;
        message.Mobile = text;
        message.Message = text;
        queue->addSmsData(message);
        ReplyMessage reply;
        reply.Mobile = text;
        reply.Message = text;
        reply.UserID = text;
        reply.BandMobile = text;
        replies->addReplyMessageData(reply);
        ASSERT_EQ(1, settings->setItemValue("name " + text, text));
    }
    std::vector<SmsInfoData> messages;
    queue->getSmsData("DataType=0", 100, 0, messages);
    std::vector<ReplyMessage> replyRows;
    replies->getReplyMessageData("", 100, 0, replyRows);
    ASSERT_EQ(texts.size(), messages.size());
    ASSERT_EQ(texts.size(), replyRows.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[texts.size() - 1 - i]; // newest first
        EXPECT_EQ(text, messages[i].USERID);
        EXPECT_EQ(text, messages[i].Mobile);
        EXPECT_EQ(text, messages[i].Message);
        EXPECT_EQ(text, replyRows[i].Mobile);
        EXPECT_EQ(text, replyRows[i].Message);
        EXPECT_EQ(text, replyRows[i].UserID);
        EXPECT_EQ(text, replyRows[i].BandMobile);
        EXPECT_EQ(texts[i], settings->getItemValue("name " + texts[i]));
        EXPECT_EQ(-1, settings->addItemValue("name " + texts[i], "other"));
    }
}

} // namespace
