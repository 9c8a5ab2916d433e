// The port table and its workers: loading, binding, and several ports
// sharing one queue.

#include "EngineFixture.h"
#include "engine/ComThread.h"
#include "modemsim/SubmitPdu.h"

#include <set>

namespace {

using Engine::WM_PORT_BOUND;
using Engine::WM_SMS_SENT;

class PortWorkersTest : public EngineFixture {};

TEST_F(PortWorkersTest, EveryEntryGetsExactlyOneWorker) {
    addPortRow(7, 100);
    addPortRow(3, 100);
    addPortRow(5, 100);
    exec("INSERT INTO ComPort (\"Index\", Speed) VALUES (3, 300)"); // the same port again: dropped
    startWorkers();

    std::vector<int> ports;
    std::set<Engine::ComThread*> threads;
    for (Engine::PortEntry* e : manager_->entries()) {
        ports.push_back(e->portNumber);
        threads.insert(e->thread.load());
        EXPECT_NE(e->thread.load(), nullptr);
        EXPECT_EQ(e->runFlag.load(), 0);
    }
    EXPECT_EQ(ports, (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_EQ(sink_.count(WM_PORT_BOUND), 3u);
    EXPECT_EQ(entry(3).speed.load(), 100); // the first row counts
}

TEST_F(PortWorkersTest, EntryWithoutWorkerCannotBeStarted) {
    auto entry = std::make_unique<Engine::PortEntry>();
    entry->portNumber = 9;
    Engine::PortEntry* added = manager_->addPortEntry(std::move(entry));
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(Engine::ComportManager::requestRun(*added, true));
    EXPECT_EQ(added->runFlag.load(), 0);
    auto again = std::make_unique<Engine::PortEntry>();
    again->portNumber = 9;
    EXPECT_EQ(manager_->addPortEntry(std::move(again)), nullptr);
}

TEST_F(PortWorkersTest, ThreePortsSendEveryMessageExactlyOnce) {
    for (int port : {1, 2, 3})
        addSimulatedPort(port);
    queueMessages(numbers(300, 13900000000), "shared");
    queueMessages(numbers(20, 13700000000), "bound", 2);
    startWorkers();
    for (int port : {1, 2, 3})
        run(port);
    ASSERT_TRUE(sink_.waitForCount(WM_SMS_SENT, 320, 120s));
    for (int port : {1, 2, 3})
        settle(port);

    std::map<std::string, int> sentBy; // destination -> port
    for (int port : {1, 2, 3}) {
        const auto pdus = simulator(port).acceptedPdus();
        for (const auto& pdu : pdus) {
            const auto submit = ModemSim::SubmitPdu::parse(pdu);
            ASSERT_TRUE(submit.valid);
            const std::string mobile = submit.destination.substr(2); // without 86
            EXPECT_TRUE(sentBy.emplace(mobile, port).second) << mobile << " sent twice";
        }
        const int count = static_cast<int>(pdus.size());
        EXPECT_EQ(entry(port).successCount.load(), count);
        EXPECT_EQ(sink_.count(WM_SMS_SENT, &entry(port)), pdus.size());
        EXPECT_EQ(table("SELECT SuccessCount FROM ComPort WHERE \"Index\" = " +
                        std::to_string(port))[0][0],
                  std::to_string(count));
    }
    const auto rows = queueRows();
    ASSERT_EQ(rows.size(), 320u);
    EXPECT_EQ(sentBy.size(), 320u);
    for (const Row& row : rows) {
        EXPECT_EQ(row.dataType, 3) << row.mobile;
        EXPECT_EQ(row.sendCount, 1) << row.mobile;
        ASSERT_TRUE(sentBy.count(row.mobile)) << row.mobile;
        if (row.comPort == 2) {
            EXPECT_EQ(sentBy[row.mobile], 2) << row.mobile;
        }
    }
}

} // namespace
