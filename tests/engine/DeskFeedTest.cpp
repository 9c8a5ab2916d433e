// What a desk reads from the database for its live pages: the events after
// it started, each once, without those of the ports its own workers drive.

#include "engine/DeskFeed.h"

#include "EngineFixture.h"

namespace {

class DeskFeedTest : public EngineFixture {
protected:
    void finished(int sentPort, int dataType, const std::string& text) {
        exec("INSERT INTO SmsQueueData (Mobile, Message, DataType, SentPort, SendCount, SendTime) "
             "VALUES ('13900000000', '" +
             text + "', " + std::to_string(dataType) + ", " + std::to_string(sentPort) + ", 1, '" +
             Common::DateTime::now().toString() + "')");
    }

    static std::vector<std::string> messages(const Engine::DeskUpdate& update) {
        std::vector<std::string> texts;
        for (const DataMag::SmsInfoData& row : update.sends)
            texts.push_back(row.Message);
        return texts;
    }
};

TEST_F(DeskFeedTest, ShowsOtherPortsSendsOnceAndNotTheHistoryOrItsOwnPorts) {
    addPortRow(2, 3600);
    ASSERT_EQ(1, Engine::loadPortEntries()); // port 2 is this program's
    exec("INSERT INTO SmsStatus (Mobile, ReceiveTime, Status) VALUES ('139', "
         "'2026-01-01 10:00:00', 'old')");
    Engine::DeskFeed feed(databasePath(), "", nullptr);

    const Engine::DeskUpdate first = feed.pollOnce();
    EXPECT_TRUE(first.statuses.empty()) << "the live pages start empty";

    finished(7, DataMag::SmsSent, "from port 7");
    finished(2, DataMag::SmsSent, "from port 2, driven here");
    finished(8, DataMag::SmsFailed, "failed on port 8");
    exec("INSERT INTO SmsStatus (Mobile, ReceiveTime, Status) VALUES ('138', "
         "'2026-01-01 10:00:01', 'new')");
    const Engine::DeskUpdate second = feed.pollOnce();
    EXPECT_EQ((std::vector<std::string>{"from port 7", "failed on port 8"}), messages(second));
    ASSERT_EQ(1u, second.statuses.size());
    EXPECT_EQ("new", second.statuses[0].Status);

    // The same rows are read again within the margin, but handed on once.
    const Engine::DeskUpdate third = feed.pollOnce();
    EXPECT_TRUE(third.sends.empty());
    EXPECT_TRUE(third.statuses.empty());
    // A row sent again is a new event.
    exec("UPDATE SmsQueueData SET SendCount = 2 WHERE SentPort = 7");
    EXPECT_EQ((std::vector<std::string>{"from port 7"}), messages(feed.pollOnce()));
}

} // namespace
