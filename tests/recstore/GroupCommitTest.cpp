// Outcomes of many threads committed together: one refused outcome fails
// its own caller only, and the others of its group are committed.
#include "TempDatabase.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/ComportDataSerialize.h"
#include "recstore/SmsDataSerialize.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace DataMag;
using RecstoreTest::TempDatabase;

namespace {

using GroupCommit = TempDatabase;

struct Outcome {
    int id = 0;
    int port = 1;
    int returned = -1;
    std::string error;
};

TEST_F(GroupCommit, ARefusedOutcomeFailsOnlyItsCallerAndTheRestOfItsGroupIsCommitted) {
    {
        auto ports = open<ComportDataSerialize>(StoreComPort);
        for (int index : {1, 2}) {
            ComPortData row;
            row.Index = index;
            ASSERT_EQ(1, ports->addComport(row));
        }
    }
    // Counting a send on port 2 is refused: its outcome's second statement
    // fails after the first has already changed its queue row.
    exec("CREATE TRIGGER RefusePortTwo BEFORE UPDATE OF SuccessCount ON ComPort "
         "WHEN NEW.\"Index\" = 2 BEGIN SELECT RAISE(ABORT, 'port 2 refused'); END");
    std::vector<Outcome> outcomes(6);
    {
        auto queue = open<SmsDataSerialize>(StoreSmsQueue);
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            SmsInfoData row;
            row.Mobile = "1390000000" + std::to_string(i);
            row.Message = "m";
            ASSERT_EQ(1, queue->addSmsData(row));
            SmsInfoData claimed;
            ASSERT_EQ(1, queue->claimSmsData(1, "test:1:1", claimed));
            outcomes[i].id = claimed.ID;
        }
    }
    outcomes[3].port = 2;

    // An outside writer holds the lock while the threads call, so their
    // outcomes queue up behind the first and are committed as one group.
    CADODatabase holder;
    holder.open(buildConnectionString(path(), ""));
    holder.beginTransaction();
    {
        std::vector<std::jthread> threads;
        for (Outcome& outcome : outcomes) {
            threads.emplace_back([&outcome, this] {
                try {
                    SmsDataSerialize queue;
                    ASSERT_EQ(1, queue.initialize(path(), ""));
                    outcome.returned =
                        queue.finishSmsData(outcome.id, SmsSent, outcome.port, "", true);
                } catch (const CADOException& e) {
                    outcome.error = e.getDescription();
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.commitTransaction();
    }

    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE("message " + std::to_string(outcome.id));
        CADORecordset rs(holder);
        ASSERT_TRUE(rs.open("SELECT DataType, ClaimPort, IFNULL(SentPort, 0) AS SentPort "
                            "FROM SmsQueueData WHERE ID = ?",
                            {std::int64_t{outcome.id}}));
        rs.moveFirst();
        int dataType = -1;
        int claimPort = 0;
        int sentPort = 0;
        rs.getLong("DataType", dataType);
        rs.getLong("ClaimPort", claimPort);
        rs.getLong("SentPort", sentPort);
        if (outcome.port == 2) {
            EXPECT_EQ(-1, outcome.returned);
            EXPECT_NE(std::string::npos, outcome.error.find("port 2 refused")) << outcome.error;
            // Its first statement was undone with it: the row is still in flight.
            EXPECT_EQ(1, claimPort);
            EXPECT_EQ(0, sentPort);
        } else {
            EXPECT_EQ(1, outcome.returned);
            EXPECT_EQ("", outcome.error);
            EXPECT_EQ(SmsSent, dataType);
            EXPECT_EQ(0, claimPort);
            EXPECT_EQ(1, sentPort);
        }
    }
    CADORecordset counts(holder);
    ASSERT_TRUE(counts.open("SELECT IFNULL(SuccessCount, 0) AS Sent FROM ComPort "
                            "WHERE \"Index\" = 1"));
    counts.moveFirst();
    int sent = 0;
    counts.getLong("Sent", sent);
    EXPECT_EQ(5, sent);
}

} // namespace
