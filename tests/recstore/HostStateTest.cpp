// The hosts of a shared database: heartbeats by the database's clock, port
// leases, and the messages in flight of a host that fell silent.

#include "TempDatabase.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"
#include "recstore/ConnectionPool.h"
#include "recstore/HostStateStore.h"
#include "recstore/SmsDataSerialize.h"

#include <future>

namespace {

using DataMag::HostStateStore;

// Each helper opens its own access to the fixture's database, so what a test reads back has been
// through the database and not through the state of the store under test.
class HostState : public RecstoreTest::EngineDatabase {
protected:
    std::unique_ptr<HostStateStore> store() {
        auto opened = std::make_unique<HostStateStore>();
        // EXPECT is used since ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(1, opened->initialize(path(), ""));
        return opened;
    }

    // Queries name their columns A, B and C with AS. Each row comes back with three strings
    // whatever was selected, a column that is absent being empty: a lone count(*) AS A of 10 gives
    // {"10", "", ""}.
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        DataMag::CADODatabase db;
        db.open(DataMag::buildConnectionString(path(), ""));
        DataMag::CADORecordset rs(db);
        rs.open(sql);
        std::vector<std::vector<std::string>> all;
        // An empty result returns here, before moveFirst is called on a set without rows.
        if (rs.recordCount() == 0)
            return all;
        for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
            std::vector<std::string> row;
            for (const char* column : {"A", "B", "C"}) {
                std::string value;
                if (rs.hasColumn(column))
                    rs.getText(column, value);
                row.push_back(value);
            }
            all.push_back(row);
        }
        return all;
    }
};

TEST_P(HostState, APortLeaseHasOneHolderUntilItIsGivenBackRunsOutOrItsHolderIsGone) {
    exec("INSERT INTO ComPort (\"Index\", Host) VALUES (7, 'a')");
    auto leases = store();
    EXPECT_TRUE(leases->takeLease(7, "a:1:1", 60).taken);
    EXPECT_TRUE(leases->takeLease(7, "a:1:1", 60).taken) << "its own lease is taken again";
    // A refusal is a normal result and not an exception; it carries the current holder's name so
    // the caller can decide whether that holder is dead.
    const DataMag::LeaseResult refused = leases->takeLease(7, "b:2:2", 60);
    EXPECT_FALSE(refused.taken);
    EXPECT_EQ(refused.holder, "a:1:1");

    // A holder known to be dead gives way at once.
    EXPECT_TRUE(leases->takeLease(7, "b:2:2", 60, "a:1:1").taken);
    // The last argument names a dead holder, and it has to be the one that holds the lease now.
    // Here c:3:3 is named while b:2:2 holds it, so the takeover is refused.
    EXPECT_FALSE(leases->takeLease(7, "a:1:1", 60, "c:3:3").taken);
    leases->releaseLease(7, "a:1:1"); // not its lease: nothing changes
    // This attempt fails and reports b:2:2, which proves that the release by a:1:1 above left the
    // lease alone.
    EXPECT_EQ(leases->takeLease(7, "a:1:1", 60).holder, "b:2:2");
    leases->releaseLease(7, "b:2:2");
    EXPECT_TRUE(leases->takeLease(7, "a:1:1", 60).taken);

    // A lease that ran out is taken over; renewing keeps it.
    exec("UPDATE ComPort SET LeaseExpiry = '2000-01-01 00:00:00'");
    EXPECT_TRUE(leases->takeLease(7, "b:2:2", 60).taken);
    // The return value counts the leases renewed: 1 for the present holder and 0 for a:1:1, which
    // lost port 7 and must not get it back by renewing.
    EXPECT_EQ(leases->renewLeases("b:2:2", 60), 1);
    EXPECT_EQ(leases->renewLeases("a:1:1", 60), 0);
    EXPECT_FALSE(leases->takeLease(7, "a:1:1", 60).taken);
    // A port with no row has nothing to lease.
    EXPECT_TRUE(leases->takeLease(99, "a:1:1", 60).taken);
}

TEST_P(HostState, SilentHostsAreJudgedByTheDatabaseClock) {
    auto hosts = store();
    hosts->beat("a", "a:1:1");
    hosts->beat("a", "a:1:2"); // a later process of the host takes its row
    exec("INSERT INTO HostState (Host, Owner, HeartbeatTime) VALUES "
         "('c', 'c:3:3', '2000-01-01 00:00:00')");
    const auto beats = rows("SELECT Host AS A, Owner AS B, HeartbeatTime AS C FROM HostState "
                            "ORDER BY Host");
    // Three entries went in but two rows are expected, because both beats of host a share one row.
    // The size is asserted since the lines below index into it.
    ASSERT_EQ(beats.size(), 2u);
    EXPECT_EQ(beats[0][1], "a:1:2");
    const std::int64_t now = hosts->databaseNow();
    // The allowed 2 seconds cover the time between the beat and this reading of the same clock.
    // The next check allows 5 because it compares the database's clock with this process's; a
    // local time mistaken for UTC would be off by far more in most zones.
    EXPECT_LE(std::llabs(DataMag::utcSeconds(beats[0][2]) - now), 2);
    EXPECT_LE(std::llabs(now - static_cast<std::int64_t>(std::time(nullptr))), 5)
        << "the database's clock in UTC";

    const auto silent = hosts->silentHosts(120, "b");
    // Host a has just sent a beat and b, the one asking, has no row, so c with its heartbeat of
    // 2000 is the single answer.
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].host, "c");
    EXPECT_EQ(silent[0].owner, "c:3:3");
    EXPECT_EQ(silent[0].heartbeatTime, "2000-01-01 00:00:00");
    EXPECT_TRUE(hosts->silentHosts(120, "c").empty()) << "a host does not judge itself";
}

TEST_P(HostState, InFlightRowsOfASilentHostFailOnceWhenTwoHostsMoveThemAtOnce) {
    auto hosts = store();
    hosts->beat("b", "b:2:2");
    exec("INSERT INTO HostState (Host, Owner, HeartbeatTime) VALUES "
         "('c', 'c:3:3', '2000-01-01 00:00:00')");
    // The recursive query makes 60 rows in flight: 1 to 50 claimed by the silent c:3:3 on port 9,
    // and 51 to 60 by the live b:2:2 on port 4.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
         "INSERT INTO SmsQueueData (Mobile, Message, DataType, ComPort, ClaimPort, ClaimOwner) "
         "SELECT '1380000' || i, 'm', 3, 0, CASE WHEN i <= 50 THEN 9 ELSE 4 END, "
         "CASE WHEN i <= 50 THEN 'c:3:3' ELSE 'b:2:2' END FROM n");
    // The limit is taken once from the database's clock and shared, so both movers judge by the
    // same moment: 2000 lies before it and b's fresh beat after it.
    const std::string cutoff = DataMag::utcText(hosts->databaseNow() - 120);

    // The queue lives in an inner scope so that it is gone before the connections of its thread
    // are closed.
    auto moveOnOwnConnection = [&] {
        int moved = 0;
        {
            DataMag::SmsDataSerialize queue;
            queue.initialize(path(), "");
            moved = queue.failInFlightOfSilentHost("c", cutoff, "interrupted");
        }
        DataMag::ConnectionPool::closeThreadConnections();
        return moved;
    };
    // The async policy forces a thread for each call. Without it the work may be put off until
    // get(), and the two moves would run one after the other.
    auto first = std::async(std::launch::async, moveOnOwnConnection);
    auto second = std::async(std::launch::async, moveOnOwnConnection);
    // The split between the two is left to chance, 50 and 0 or 20 and 30, but the sum must be 50.
    // A row moved by both would push it higher.
    EXPECT_EQ(first.get() + second.get(), 50);

    const auto ended = rows("SELECT count(*) AS A, MIN(IFNULL(FailReason, '')) AS B, "
                            "MIN(SentPort) AS C FROM SmsQueueData WHERE DataType = 2 AND "
                            "ClaimPort IS NULL AND FailReason = 'interrupted'");
    // All 50 rows have ended with the claim cleared, and the lowest SentPort is 9, so the claimed
    // port was carried over before it was wiped.
    EXPECT_EQ(ended.at(0), (std::vector<std::string>{"50", "interrupted", "9"}));
    EXPECT_EQ(rows("SELECT count(*) AS A FROM SmsQueueData WHERE ClaimOwner = 'b:2:2' AND "
                   "DataType = 3")
                  .at(0)
                  .at(0),
              "10")
        << "a live host keeps its rows";
    DataMag::SmsDataSerialize queue;
    queue.initialize(path(), "");
    // Host b still has 10 rows in flight, yet its heartbeat is later than the limit, so naming a
    // live host moves nothing.
    EXPECT_EQ(queue.failInFlightOfSilentHost("b", cutoff, "interrupted"), 0);
}

// TEST_P cases run just for the parameters their suite is instantiated with, so without this line
// the tests above would have no engine to run on.
ON_EACH_ENGINE(HostState);

} // namespace
