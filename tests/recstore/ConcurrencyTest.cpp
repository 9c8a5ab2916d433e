#include "TempDatabase.h"
#include "recstore/CADOException.h"
#include "recstore/ComportDataSerialize.h"
#include "recstore/SmsDataSerialize.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace DataMag;
using RecstoreTest::TempDatabase;

namespace {

using Concurrency = TempDatabase;

// Each worker queues a message for its port, claims it, marks it sent and
// counts it on the shared port row, over and over, with a store of its own.
struct WorkerResult {
    int messages = 0;
    std::string error;
};

TEST_F(Concurrency, TwoThreadsWritingTheSameTablesLoseNothing) {
    {
        auto ports = open<ComportDataSerialize>(StoreComPort);
        ComPortData row;
        row.Index = 1;
        row.SuccessCount = 0;
        ASSERT_EQ(1, ports->addComport(row));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    auto work = [&](int port, WorkerResult& result) {
        try {
            SmsDataSerialize queue;
            ComportDataSerialize ports;
            if (queue.initialize(path(), "") != 1 || ports.initialize(path(), "") != 1) {
                result.error = "initialize failed";
                return;
            }
            while (std::chrono::steady_clock::now() < deadline) {
                SmsInfoData message;
                message.Mobile = std::to_string(port);
                message.ComPort = port;
                queue.addSmsData(message);
                SmsInfoData claimed;
                if (queue.getOneSmsData(SmsWaiting, port, claimed) != 1) {
                    result.error = "queued row not found";
                    return;
                }
                queue.updateSmsDataStatus(claimed.ID, SmsSent, true);
                ports.addSucessCount(1, 1);
                ++result.messages;
            }
        } catch (const CADOException& e) {
            result.error = e.getDescription();
        }
    };
    WorkerResult first, second;
    {
        std::jthread a(work, 7, std::ref(first));
        std::jthread b(work, 8, std::ref(second));
    }
    EXPECT_EQ("", first.error);
    EXPECT_EQ("", second.error);
    EXPECT_GT(first.messages, 0);
    EXPECT_GT(second.messages, 0);

    const int total = first.messages + second.messages;
    auto queue = open<SmsDataSerialize>(StoreSmsQueue);
    EXPECT_EQ(total, queue->getSmsDataCount(""));
    EXPECT_EQ(total, queue->getSmsDataCount("DataType=3 and SendCount=1"));
    EXPECT_EQ(first.messages, queue->getSmsDataCount("ComPort=7"));
    auto ports = open<ComportDataSerialize>(StoreComPort);
    ComPortData row;
    ASSERT_EQ(1, ports->getComport(1, row));
    EXPECT_EQ(total, row.SuccessCount);
}

} // namespace
