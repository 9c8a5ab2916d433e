// Several ostrel-smsd hosts on one database: every message goes out once
// however the queue is shared, a host killed mid-run has its messages in
// flight end interrupted while the others drain the rest, and a port that
// another live process drives is left alone.

#include "EngineFixture.h"
#include "SpawnedProgram.h"
#include "TempDatabase.h"
#include "modemsim/SubmitPdu.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

#include <csignal>
#include <fcntl.h>
#include <future>
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>

namespace {

// Checks how several daemon processes share one database on a server. DaemonRuns starts and
// signals the processes, DaemonHosts gives queries and polling on connections of its own, and the
// tests compare the rows with what each simulated modem accepted. The first test splits twelve
// ports among three hosts and kills one of them; the second has this process compete with a daemon
// for a single port. Ports must be given to a host before the daemons start, and what a killed
// process held must be read before the others recover it.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Runs ostrel-smsd on the fixture's database; stdout and stderr go to files
// named after the run.
class DaemonRuns {
public:
    DaemonRuns(std::filesystem::path dir, std::string database)
        : dir_(std::move(dir)), database_(std::move(database)) {}
    ~DaemonRuns() {
        for (const pid_t pid : running_)
            stop(pid, SIGKILL);
    }
    // A copy would list the same processes and signal them a second time.
    DaemonRuns(const DaemonRuns&) = delete;
    DaemonRuns& operator=(const DaemonRuns&) = delete;

    pid_t start(const std::string& name, std::vector<std::string> options = {}) {
        // The caller's options follow the database, so {"--host", "a"} gives --db, the database,
        // --host a.
        std::vector<std::string> args = {"--db", database_};
        args.insert(args.end(), options.begin(), options.end());
        const pid_t pid = TestSpawn::spawn(
            OSTREL_SMSD_PATH, args, dir_,
            {(dir_ / (name + ".out")).string(), (dir_ / (name + ".err")).string(), true});
        EXPECT_GT(pid, 0);
        running_.insert(pid);
        return pid;
    }

    // Signals the run and waits for it to end; its exit status.
    int stop(pid_t pid, int signal) {
        kill(pid, signal);
        // waitpid has no time limit, so it runs on a thread of its own and the future supplies
        // one. The async policy is needed: a deferred task would not start during wait_for.
        auto exited = std::async(std::launch::async, [pid] {
            int status = 0;
            waitpid(pid, &status, 0);
            return status;
        });
        if (exited.wait_for(60s) != std::future_status::ready) {
            // After 60 s the process is killed, which lets waitpid return. The status then shows a
            // signal instead of an exit, so a caller expecting 0 fails.
            kill(pid, SIGKILL);
            exited.wait();
        }
        running_.erase(pid);
        // This is the raw status from waitpid: 0 means the process exited by itself with code 0.
        return exited.get();
    }

    std::string said(const std::string& name) const {
        return readFile(dir_ / (name + ".err")) + readFile(dir_ / (name + ".out"));
    }

private:
    std::filesystem::path dir_;
    std::string database_;
    // Started processes that have not been stopped yet.
    std::set<pid_t> running_;
};

class DaemonHosts : public EngineFixture {
protected:
    // schema_ is built after the EngineFixture part of the object, so this must not be needed
    // while the base is still being constructed.
    std::string databaseName() override { return schema_.uri(); }

    void execute(const std::string& sql, const DataMag::SqlParams& params = {}) {
        DataMag::CADODatabase db;
        db.open(DataMag::buildConnectionString(databasePath(), ""));
        db.execute(sql, params);
    }

    std::vector<std::vector<std::string>> select(const std::string& sql,
                                                 const std::vector<std::string>& columns) {
        DataMag::CADODatabase db;
        db.open(DataMag::buildConnectionString(databasePath(), ""));
        DataMag::CADORecordset rs(db);
        rs.open(sql);
        std::vector<std::vector<std::string>> rows;
        // An empty result returns before the cursor is moved.
        if (rs.recordCount() == 0)
            return rows;
        for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
            std::vector<std::string> row;
            for (const std::string& column : columns) {
                // A new string for each column keeps text of the previous column from carrying
                // over.
                std::string value;
                rs.getText(column, value);
                row.push_back(value);
            }
            rows.push_back(row);
        }
        return rows;
    }

    int count(const std::string& where) {
        // select reads columns by name, so the count needs the alias n. The condition is pasted
        // into the SQL as it is.
        return std::stoi(
            select("SELECT count(*) AS n FROM SmsQueueData WHERE " + where, {"n"})[0][0]);
    }

    bool waitUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The condition is tested before the deadline, so work that finishes during the last sleep
        // still counts as done.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    std::size_t acceptedTotal(const std::vector<int>& ports) {
        std::size_t total = 0;
        for (int port : ports)
            total += simulator(port).acceptedPdus().size();
        return total;
    }

    RecstoreTest::ServerSchema schema_;
};

TEST_F(DaemonHosts, ThreeHostsSendEveryRowOnceAndAKilledHostsMessagesEndInterrupted) {
    std::vector<int> ports;
    const std::map<std::string, std::vector<int>> hosts = {
        {"a", {1, 2, 3, 4}}, {"b", {5, 6, 7, 8}}, {"c", {9, 10, 11, 12}}};
    // The map is ordered by host name, so ports ends up as 1 to 12. The update below takes the
    // first and last port as a range, which needs each host's ports to be consecutive: host b gets
    // 5 to 8.
    for (const auto& [host, own] : hosts) {
        for (int port : own) {
            addSimulatedPort(port);
            ports.push_back(port);
        }
        execute("UPDATE ComPort SET Host = ? WHERE \"Index\" >= ? AND \"Index\" <= ?",
                {host, std::int64_t{own.front()}, std::int64_t{own.back()}});
    }
    settings_->setItemValue("HostLostSeconds", "3");
    queueMessages(numbers(10000, 13600000000), "three hosts");
    // These 200 rows are bound to port 6, so only host b can send them; the 10000 before them may
    // go through any port.
    queueMessages(numbers(200, 13900000000), "only port 6, on host b", 6);

    DaemonRuns runs(dir(), databasePath());
    const pid_t a = runs.start("a", {"--host", "a"});
    const pid_t b = runs.start("b", {"--host", "b"});
    const pid_t c = runs.start("c", {"--host", "c"});
    const std::vector<int> cPorts = hosts.at("c");
    // Host c dies while its ports are busy.
    ASSERT_TRUE(waitUntil([&] { return acceptedTotal(cPorts) >= 600; }, 120s)) << runs.said("c");
    runs.stop(c, SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    // The colons on both sides keep one process ID from matching inside a longer one: for 4321 the
    // pattern is %:4321:%, which does not match :14321:.
    const std::string owner = "%:" + std::to_string(c) + ":%";
    // Host c is already gone and can claim nothing more, but the live hosts will soon clear its
    // claims. The list has to be taken now to be compared with the interrupted rows at the end.
    const std::vector<std::vector<std::string>> heldByC =
        select("SELECT ID FROM SmsQueueData WHERE ClaimPort IS NOT NULL AND ClaimOwner LIKE '" +
                   owner + "'",
               {"ID"});
    ASSERT_TRUE(waitUntil(
        [&] { return count("ClaimPort IS NOT NULL AND ClaimOwner LIKE '" + owner + "'") == 0; },
        60s));
    const auto recovered = std::chrono::steady_clock::now() - killed;
    // The wait allows 60 s and the limit here is 30 s, so a slow recovery is reported while the
    // rest of the test still runs.
    EXPECT_LT(recovered, 30s) << "host c's messages in flight stayed in flight";

    ASSERT_TRUE(
        waitUntil([&] { return count("DataType = 0 OR ClaimPort IS NOT NULL") == 0; }, 300s))
        << count("DataType = 0") << " still waiting";
    // Both live hosts are stopped before the modems and rows are read, so neither record changes
    // during the comparison.
    EXPECT_EQ(runs.stop(a, SIGTERM), 0) << runs.said("a");
    EXPECT_EQ(runs.stop(b, SIGTERM), 0) << runs.said("b");

    std::map<std::string, int> accepted;
    // The ports that accepted each destination, needed for the rows bound to port 6.
    std::map<std::string, std::set<int>> acceptedOn;
    for (int port : ports)
        for (const std::string& pdu : simulator(port).acceptedPdus()) {
            const std::string destination = ModemSim::SubmitPdu::parse(pdu).destination;
            ++accepted[destination];
            acceptedOn[destination].insert(port);
        }
    for (const auto& [destination, times] : accepted)
        EXPECT_EQ(times, 1) << destination << " was accepted more than once";

    const auto rows = select("SELECT ID, Mobile, DataType, IFNULL(FailReason, '') AS Reason, "
                             "ComPort, SentPort FROM SmsQueueData",
                             {"ID", "Mobile", "DataType", "Reason", "ComPort", "SentPort"});
    ASSERT_EQ(rows.size(), 10200u);
    std::set<std::string> interrupted;
    for (const auto& row : rows) {
        // Mobile holds the number without the 86 that the PDU carries.
        const std::string destination = "86" + row[1];
        if (row[2] == "3") {
            EXPECT_EQ(accepted.count(destination), 1u) << row[1] << " shows sent, never accepted";
        } else {
            // Only what host c held when it died ends failed.
            EXPECT_EQ(row[2], "2") << row[1];
            EXPECT_EQ(row[3], "interrupted") << row[1];
            // Host c drives ports 9 to 12, so a lower SentPort would mean a row failed on host a
            // or b.
            EXPECT_GE(std::stoi(row[5]), 9) << row[1] << " failed on a port of a live host";
            interrupted.insert(row[0]);
        }
        // Host b lives through the whole test, so its bound rows must have gone out through port 6
        // and no other.
        if (row[4] == "6") {
            EXPECT_EQ(row[5], "6");
            EXPECT_EQ(acceptedOn[destination], std::set<int>{6}) << row[1];
        }
    }
    std::set<std::string> held;
    for (const auto& row : heldByC)
        held.insert(row[0]);
    // Equality works both ways: a held row that was sent again or recorded as sent would be
    // missing, and a failure host c did not cause would be extra.
    EXPECT_EQ(interrupted, held) << "exactly the rows host c held end interrupted";
    // Each live host says so once, not at every look.
    const std::string logged = readFile(dir() / "OstrelCardSms.log");
    std::size_t said = 0;
    for (std::size_t at = logged.find("host c has been silent"); at != std::string::npos;
         at = logged.find("host c has been silent", at + 1))
        ++said;
    EXPECT_GE(said, 1u) << logged;
    // Two hosts are left to notice the silence, so one message from each makes two at most.
    EXPECT_LE(said, 2u);
    EXPECT_GT(acceptedTotal(hosts.at("a")), 0u);
    // Port 6 alone accounts for the 200 bound messages; anything above that shows host b also took
    // a share of the common queue.
    EXPECT_GT(acceptedTotal(hosts.at("b")), 200u);
}

// A second process that starts a port another live process drives reports it
// busy, naming the holder, and touches neither the line nor its messages;
// once the holder is killed the port is taken over at once.
TEST_F(DaemonHosts, APortDrivenByAnotherLiveProcessIsBusyUntilThatProcessDies) {
    addSimulatedPort(1);
    // The port gets this process's host name and the daemon below is started under the same name,
    // so both count the port as theirs and only the live process holding it decides.
    execute("UPDATE ComPort SET Host = ?", {GlobalEvn::getSingleton().hostName()});
    queueMessages(numbers(5, 13600000000), "first");
    DaemonRuns runs(dir(), databasePath());
    const pid_t holder = runs.start("holder", {"--host", GlobalEvn::getSingleton().hostName()});
    ASSERT_TRUE(simulator(1).waitForAcceptedPdus(5, 60s)) << runs.said("holder");

    // In this process, as the desktop program would start it.
    startWorkers();
    run(1);
    ASSERT_TRUE(waitUntil(
        [&] {
            // The whole history of states is searched, because Busy need not be the latest one by
            // the time of the look.
            const auto states = sink_.states(&entry(1));
            return std::find(states.begin(), states.end(),
                             static_cast<long>(Engine::PortState::Busy)) != states.end();
        },
        30s));
    const std::string log = logText();
    EXPECT_NE(log.find("comport1 is driven by "), std::string::npos) << log;
    // The holder is named with its process ID between colons, the same form the ClaimOwner pattern
    // of the other test relies on.
    EXPECT_NE(log.find(":" + std::to_string(holder) + ":"), std::string::npos) << log;

    queueMessages(numbers(3, 13700000000), "second");
    // 5 + 3 = 8: the holder goes on sending after the refused start, so its line was left
    // undisturbed.
    ASSERT_TRUE(simulator(1).waitForAcceptedPdus(8, 60s));
    runs.stop(holder, SIGKILL);
    queueMessages(numbers(4, 13800000000), "third");
    // The first start ended busy, so the port is started again now that its holder is dead. The
    // last batch brings the total to 8 + 4 = 12.
    run(1);
    EXPECT_TRUE(simulator(1).waitForAcceptedPdus(12, 60s)) << logText();
    EXPECT_TRUE(waitUntil([&] { return count("DataType = 0") == 0; }, 30s));
}

} // namespace
