// The host watch of a running program: its heartbeat and port leases, the
// messages in flight of a host that fell silent, and idle ports woken by new
// rows on a server database.

#include "engine/HostWatch.h"

#include "EngineFixture.h"
#include "TempDatabase.h"
#include "facade/ProcessIdentity.h"
#include "recstore/CADODatabase.h"

#include <thread>

namespace {

bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class HostWatchTest : public EngineFixture {};

TEST_F(HostWatchTest, ARunningProgramBeatsLeasesItsPortsAndEndsTheFlightsOfASilentHost) {
    addSimulatedPort(1);
    settings_->setItemValue("HostLostSeconds", "2");
    exec("INSERT INTO HostState (Host, Owner, HeartbeatTime) VALUES "
         "('z', 'z:1:1', '2000-01-01 00:00:00')");
    exec("INSERT INTO SmsQueueData (Mobile, Message, DataType, ComPort, ClaimPort, ClaimOwner) "
         "VALUES ('13800000001', 'held by z', 3, 0, 40, 'z:1:1')");
    startWorkers();
    run(1);
    ASSERT_NE(manager_->hostWatch(), nullptr);

    const std::string self = GlobalEvn::getSingleton().hostName();
    ASSERT_TRUE(eventually(
        [&] { return manager_->hostWatch()->lostHosts() == std::set<std::string>{"z"}; }, 20s));
    EXPECT_EQ(table("SELECT DataType, FailReason, SentPort, IFNULL(ClaimOwner, '') FROM "
                    "SmsQueueData"),
              (std::vector<std::vector<std::string>>{{"2", "interrupted", "40", ""}}));
    EXPECT_EQ(table("SELECT Owner FROM HostState WHERE Host = '" + self + "'"),
              (std::vector<std::vector<std::string>>{{ProcessIdentity::current()}}));
    ASSERT_TRUE(eventually(
        [&] {
            return table("SELECT IFNULL(LeaseOwner, '') FROM ComPort WHERE \"Index\" = 1") ==
                   std::vector<std::vector<std::string>>{{ProcessIdentity::current()}};
        },
        20s));
    EXPECT_NE(logText().find("host z has been silent since 2000-01-01 00:00:00 UTC"),
              std::string::npos);
    EXPECT_NE(logText().find("1 messages in flight on the lost host z"), std::string::npos);

    // A host that beats again is no longer lost.
    exec("UPDATE HostState SET HeartbeatTime = datetime('now', '+1 hour') WHERE Host = 'z'");
    EXPECT_TRUE(eventually([&] { return manager_->hostWatch()->lostHosts().empty(); }, 20s));

    // A stopped port hands its lease back.
    stop(1);
    EXPECT_TRUE(eventually(
        [&] {
            return table("SELECT IFNULL(LeaseOwner, '') FROM ComPort WHERE \"Index\" = 1") ==
                   std::vector<std::vector<std::string>>{{""}};
        },
        20s));
}

class HostWatchOnServer : public EngineFixture {
protected:
    std::string databaseName() override { return schema_.uri(); }
    RecstoreTest::ServerSchema schema_;
};

TEST_F(HostWatchOnServer, NewWaitingRowsWakeAnIdlePortAtOnce) {
    auto& modem = addSimulatedPort(1);
    DataMag::CADODatabase db;
    db.open(DataMag::buildConnectionString(databasePath(), ""));
    db.execute("UPDATE ComPort SET Host = ?", {GlobalEvn::getSingleton().hostName()});
    timings_.idleMs = 120000; // without a wake-up the port would look again in two minutes
    startWorkers();
    run(1);
    // Idle: initialised, found nothing and waiting.
    ASSERT_TRUE(modem.waitForCommands(6, 30s));
    std::this_thread::sleep_for(500ms);
    const auto queued = std::chrono::steady_clock::now();
    queueMessages(numbers(3, 13600000000), "wake up");
    EXPECT_TRUE(modem.waitForAcceptedPdus(3, 20s));
    EXPECT_LT(std::chrono::steady_clock::now() - queued, 20s);
}

} // namespace
