// The table through which desks start and stop the ports of other hosts, and
// the reads that feed a desk's live pages, on both engines.

#include "TempDatabase.h"
#include "recstore/LiveFeedStore.h"
#include "recstore/PortControlStore.h"

using namespace DataMag;

namespace {

// Both stores work on the same database, so rows written by plain SQL or through the control store
// are what the reads see.
class PortControl : public RecstoreTest::EngineDatabase {
protected:
    // Port 3 belongs to host a and has a speed and a band; ports 7 and 9 belong to host b and
    // leave those columns to their defaults.
    void SetUp() override {
        ASSERT_EQ(1, control.initialize(path(), ""));
        ASSERT_EQ(1, feed.initialize(path(), ""));
        exec("INSERT INTO ComPort (\"Index\", Host, Speed, Band) VALUES (3, 'a', 200, '115200')");
        exec("INSERT INTO ComPort (\"Index\", Host) VALUES (7, 'b')");
        exec("INSERT INTO ComPort (\"Index\", Host) VALUES (9, 'b')");
    }

    // Reads the whole list again on each call, so a check sees the row as it is now. An unknown
    // port marks the test as failed but still returns an empty status, and the test runs on.
    PortStatus status(int port) {
        for (const PortStatus& each : control.portStatuses()) {
            if (each.port == port)
                return each;
        }
        ADD_FAILURE() << "no port " << port;
        return {};
    }

    PortControlStore control;
    LiveFeedStore feed;
};

TEST_P(PortControl, PortsListWithTheirHostsAndNoStateUntilOneIsWritten) {
    const std::vector<PortStatus> ports = control.portStatuses();
    ASSERT_EQ(3u, ports.size());
    EXPECT_EQ(3, ports[0].port);
    EXPECT_EQ("a", ports[0].host);
    EXPECT_EQ(200, ports[0].speed);
    EXPECT_EQ("115200", ports[0].band);
    EXPECT_EQ("b", ports[2].host);
    for (const PortStatus& port : ports) {
        EXPECT_FALSE(port.hasRequest);
        EXPECT_FALSE(port.pending());
        EXPECT_EQ(0, port.state);
    }
    // No value means nobody ever asked, which differs from false, a request to stop.
    EXPECT_FALSE(control.wantedRun(3).has_value());
    EXPECT_TRUE(control.pendingRequests({3, 7, 9}).empty());
}

TEST_P(PortControl, RequestStaysPendingUntilItsHostAppliesTheLatest) {
    ASSERT_EQ(1, control.requestRun(7, true, "Admin@desk"));
    EXPECT_TRUE(status(7).pending());
    EXPECT_EQ("Admin@desk", status(7).requestedBy);
    EXPECT_FALSE(status(7).requestedAt.empty());
    EXPECT_EQ(std::optional<bool>(true), control.wantedRun(7));

    // Host a looks only at its own ports.
    EXPECT_TRUE(control.pendingRequests({3}).empty());
    // Port 9 has no request, so asking for both ports of host b gives only port 7.
    std::vector<PortRequest> pending = control.pendingRequests({7, 9});
    ASSERT_EQ(1u, pending.size());
    EXPECT_EQ(7, pending[0].port);
    EXPECT_TRUE(pending[0].run);

    // A newer request comes before the host applied the first one.
    ASSERT_EQ(1, control.requestRun(7, false, "Admin@other-desk"));
    // The list was read before the stop came, so this confirms the number of the start request.
    // Applying must compare numbers: if it simply cleared the port's pending mark, the stop would
    // be lost.
    control.markApplied(7, pending[0].requestId);
    pending = control.pendingRequests({7, 9});
    ASSERT_EQ(1u, pending.size()) << "the stop is still to be applied";
    EXPECT_FALSE(pending[0].run);
    // The list has been read again, so this is now the number of the stop.
    control.markApplied(7, pending[0].requestId);
    EXPECT_TRUE(control.pendingRequests({7, 9}).empty());
    EXPECT_FALSE(status(7).pending());
    // Applying a request ends its pending state but keeps the wish itself, so the wanted state can
    // still be read afterwards.
    EXPECT_EQ(std::optional<bool>(false), control.wantedRun(7));
    // An old number applied late takes nothing back.
    control.markApplied(7, 1);
    EXPECT_FALSE(status(7).pending());
}

TEST_P(PortControl, HostWritesThePortsStateBesideTheRequest) {
    // The state is written before any request exists for port 9, then again after one, so neither
    // write may depend on the other having come first or wipe its columns. The empty reason in the
    // second write also has to replace "missing".
    ASSERT_EQ(1, control.writeState(9, 8, "missing"));
    ASSERT_EQ(1, control.requestRun(9, true, "desk"));
    ASSERT_EQ(1, control.writeState(9, 2, ""));
    const PortStatus port = status(9);
    EXPECT_EQ(2, port.state);
    EXPECT_EQ("", port.stateReason);
    EXPECT_FALSE(port.stateTime.empty());
    EXPECT_TRUE(port.pending()) << "writing a state applies no request";
}

TEST_P(PortControl, TextsFromOutsideAreBoundNotSpliced) {
    const std::string hostile = "x'); DROP TABLE ComPort; --";
    // The quote and bracket would end a pasted literal early. Reading back the same text shows it
    // was stored whole, and three listed ports show that the table is still there.
    ASSERT_EQ(1, control.requestRun(3, true, hostile));
    ASSERT_EQ(1, control.writeState(3, 4, hostile));
    EXPECT_EQ(hostile, status(3).requestedBy);
    EXPECT_EQ(hostile, status(3).stateReason);
    EXPECT_EQ(3u, control.portStatuses().size());
}

TEST_P(PortControl, FeedReadsFinishedSendsSinceATimeAndNewReportsAfterAnId) {
    exec("INSERT INTO SmsQueueData (Mobile, Message, DataType, SendTime, SentPort, SendCount) "
         "VALUES ('13900000001', 'old', 3, '2026-01-01 10:00:00', 7, 1)");
    exec("INSERT INTO SmsQueueData (Mobile, Message, DataType, SendTime, SentPort, SendCount) "
         "VALUES ('13900000002', 'sent', 3, '2026-01-01 10:00:05', 7, 1)");
    exec("INSERT INTO SmsQueueData (Mobile, Message, DataType, SendTime, SentPort, SendCount) "
         "VALUES ('13900000003', 'failed', 2, '2026-01-01 10:00:06', 9, 1)");
    exec("INSERT INTO SmsQueueData (Mobile, Message, DataType, SendTime, ClaimPort) "
         "VALUES ('13900000004', 'in flight', 3, '2026-01-01 10:00:07', 9)");
    exec("INSERT INTO SmsQueueData (Mobile, Message, DataType) VALUES ('13900000005', 'waits', 0)");
    // The start time is inclusive: the row at 10:00:05 is returned, the one at 10:00:00 is not.
    // The row in flight has state 3 like a sent one and a later time, but only ClaimPort and no
    // SentPort, so state and time alone cannot tell them apart. The waiting row has no send time.
    const std::vector<SmsInfoData> sends =
        feed.sendsSince(Common::DateTime(2026, 1, 1, 10, 0, 5), 100);
    ASSERT_EQ(2u, sends.size());
    EXPECT_EQ("sent", sends[0].Message);
    EXPECT_EQ(7, sends[0].SentPort);
    EXPECT_EQ(SmsSent, sends[0].DataType);
    EXPECT_EQ("failed", sends[1].Message);
    EXPECT_EQ(SmsFailed, sends[1].DataType);
    // The same range holds two rows, so the limit of 1 is what cuts the list.
    EXPECT_EQ(1u, feed.sendsSince(Common::DateTime(2026, 1, 1, 10, 0, 5), 1).size());

    // An empty table gives 0, a number that also works as the start of a read after an ID.
    EXPECT_EQ(0, feed.lastStatusId());
    exec("INSERT INTO SmsStatus (Mobile, ReceiveTime, Status) VALUES ('139', "
         "'2026-01-01 10:01:00', 'delivered')");
    exec("INSERT INTO SmsStatus (Mobile, ReceiveTime, Status) VALUES ('138', "
         "'2026-01-01 10:01:01', 'failed')");
    const int first = feed.lastStatusId();
    // The ID is exclusive: with IDs 1 and 2, reading after 1 gives only the second report, and
    // reading after 2 gives none.
    const std::vector<SmsStatus> statuses = feed.statusesAfter(first - 1, 100);
    ASSERT_EQ(1u, statuses.size());
    EXPECT_EQ("failed", statuses[0].Status);
    EXPECT_TRUE(feed.statusesAfter(first, 100).empty());

    exec("INSERT INTO ReceiveMsgData (Mobile, Message, ReceiveTime, UserID, BandMobile) VALUES "
         "('137', 'hello', '2026-01-01 10:02:00', 'u1', '13800000000')");
    const std::vector<ReplyMessage> replies = feed.repliesAfter(0, 100);
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ("hello", replies[0].Message);
    EXPECT_EQ("u1", replies[0].UserID);
    EXPECT_EQ(replies[0].ID, feed.lastReplyId());
}

ON_EACH_ENGINE(PortControl);

} // namespace
