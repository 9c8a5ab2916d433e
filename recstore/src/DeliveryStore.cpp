/*
 * Tracks the delivery of sent messages. A sent part is a SentPart row; a delivery report sets the
 * Status of one part, and recompute derives the message's state from its parts and writes it to
 * the SmsQueueData row, where stateOn reads it back. Code that adds or changes a part therefore
 * has to call recompute afterwards on the same connection. expire and scheduleRetry work on the
 * queue row directly and leave the parts alone.
 */
#include "recstore/DeliveryStore.h"

#include "GroupCommit.h"
#include "WriteTransaction.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

#include <algorithm>

namespace DataMag {

namespace {

// Splits the status octet together with isTrying: 0x00 to 0x1F counts as delivered, 0x20 to 0x3F
// as still trying, and recompute takes a reported value in neither range, such as 0x46, as a
// failure.
bool isFinalDelivered(int status) {
    return status >= 0x00 && status <= 0x1F;
}

bool isTrying(int status) {
    return status >= 0x20 && status <= 0x3F;
}

} // namespace

void DeliveryStore::addSentPart(const SentPart& part) {
    if (!connected())
        return;
    const SqlParams params{std::int64_t{part.queueId},
                           std::int64_t{part.partNumber},
                           std::int64_t{part.partCount},
                           std::int64_t{part.port},
                           std::int64_t{part.reference},
                           part.mobile,
                           part.sentTime};
    // Written with the claims and outcomes of the other ports (GroupCommit):
    // a reference is kept at every accepted part, so it is as frequent as they are.
    GroupCommit::run(db(), [&](CADODatabase& database) {
        database.execute("INSERT INTO SentPart (QueueID, PartNumber, PartCount, Port, Reference, "
                         "Mobile, SentTime) VALUES (?, ?, ?, ?, ?, ?, ?)",
                         params);
        // Runs after the insert so that the new row is counted: a resent part has no Status yet
        // and replaces its older copy, which can take a failed message back to pending.
        recompute(database, part.queueId);
    });
}

// Matches a report to the newest part with this port, reference and mobile; windowStart keeps out
// older parts that had the same reference. Without a match no row is updated and the result is
// empty.
std::optional<DeliveryChange> DeliveryStore::applyReport(int port, int reference,
                                                         const std::string& mobile, int statusOctet,
                                                         std::int64_t windowStart) {
    if (!connected())
        return std::nullopt;
    WriteTransaction transaction(db());
    CADORecordset rs(db());
    // Reported tells a NULL Status from a stored 0, which is a real report of delivery.
    if (!rs.open("SELECT ID, QueueID, Status, Status IS NOT NULL AS Reported FROM SentPart WHERE "
                 "Port = ? AND Reference = ? AND "
                 "Mobile = ? AND SentTime >= ? ORDER BY SentTime DESC, ID DESC LIMIT 1",
                 {std::int64_t{port}, std::int64_t{reference}, mobile, windowStart}) ||
        rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    int partId = 0;
    int queueId = 0;
    int current = -1;
    rs.getLong("ID", partId);
    rs.getLong("QueueID", queueId);
    rs.getLong("Status", current);
    int reported = 0;
    rs.getLong("Reported", reported);
    rs.close();
    // Read before recompute overwrites the queue row, as changed is the difference between the
    // two.
    const std::optional<DeliveryChange> before = state(queueId);
    // A final report is kept: a late "still trying" does not undo it.
    if (reported == 0 || isTrying(current))
        db().execute("UPDATE SentPart SET Status = ? WHERE ID = ?",
                     {std::int64_t{statusOctet}, std::int64_t{partId}});
    DeliveryChange after = recompute(db(), queueId);
    after.changed = !before || before->state != after.state || before->code != after.code;
    transaction.commit();
    return after;
}

std::optional<DeliveryChange> DeliveryStore::state(int queueId) {
    return stateOn(db(), queueId);
}

DeliveryChange DeliveryStore::addSentParts(CADODatabase& database,
                                           const std::vector<SentPart>& parts) {
    if (parts.empty())
        return {};
    // The whole list must belong to one message: the state before and the recompute use the first
    // part's queueId alone.
    const int queueId = parts.front().queueId;
    const std::optional<DeliveryChange> before = stateOn(database, queueId);
    for (const SentPart& part : parts) {
        database.execute("INSERT INTO SentPart (QueueID, PartNumber, PartCount, Port, Reference, "
                         "Mobile, SentTime) VALUES (?, ?, ?, ?, ?, ?, ?)",
                         {std::int64_t{part.queueId}, std::int64_t{part.partNumber},
                          std::int64_t{part.partCount}, std::int64_t{part.port},
                          std::int64_t{part.reference}, part.mobile, part.sentTime});
    }
    DeliveryChange after = recompute(database, queueId);
    after.changed = !before || before->state != after.state;
    return after;
}

// Empty both for a missing row and for one whose Delivery is NULL, so a caller cannot tell the two
// apart.
std::optional<DeliveryChange> DeliveryStore::stateOn(CADODatabase& database, int queueId) {
    CADORecordset rs(database);
    if (!rs.open("SELECT Delivery, DeliveryCode, Delivery IS NOT NULL AS Known FROM SmsQueueData "
                 "WHERE ID = ?",
                 {std::int64_t{queueId}}) ||
        rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    DeliveryChange change;
    change.queueId = queueId;
    int known = 0;
    rs.getLong("Known", known);
    if (known == 0)
        return std::nullopt;
    rs.getLong("Delivery", change.state);
    rs.getLong("DeliveryCode", change.code);
    return change;
}

// The message's state from its parts, written to its queue row.
DeliveryChange DeliveryStore::recompute(CADODatabase& database, int queueId) {
    CADORecordset rs(database);
    rs.open("SELECT PartNumber, PartCount, Status, Status IS NOT NULL AS Reported FROM SentPart "
            "WHERE QueueID = ? ORDER BY ID",
            {std::int64_t{queueId}});
    int partCount = 1;
    int delivered = 0;
    bool trying = false;
    // -1 stands for no failure. The parts are judged in number order, so the code kept is that of
    // the lowest-numbered failed part.
    int failure = -1;
    // A part sent again (a retry) counts by its newest copy only.
    std::vector<int> partStatus;
    std::vector<bool> partReported;
    if (rs.recordCount() > 0) {
        for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
            int number = 1;
            int count = 1;
            int status = -1;
            rs.getLong("PartNumber", number);
            rs.getLong("PartCount", count);
            int reported = 0;
            rs.getLong("Status", status);
            rs.getLong("Reported", reported);
            partCount = std::max(partCount, count);
            if (number < 1)
                number = 1;
            if (static_cast<std::size_t>(number) > partStatus.size()) {
                partStatus.resize(static_cast<std::size_t>(number), -1);
                partReported.resize(static_cast<std::size_t>(number), false);
            }
            // Rows come in ID order, so a later copy overwrites an earlier one: part 1 failed in
            // row 10 and sent again as row 15 counts as unreported.
            partStatus[static_cast<std::size_t>(number - 1)] = status;
            partReported[static_cast<std::size_t>(number - 1)] = reported != 0;
        }
    }
    rs.close();
    for (std::size_t i = 0; i < partStatus.size(); ++i) {
        if (!partReported[i])
            continue;
        const int status = partStatus[i];
        if (isFinalDelivered(status))
            ++delivered;
        else if (isTrying(status))
            trying = true;
        else if (failure < 0)
            failure = status;
    }
    DeliveryChange change;
    change.queueId = queueId;
    // One failed part fails the message, whatever the others say. Of 3 parts with 0x00, 0x25 and
    // no report, delivered is 1 of 3 and trying is set, so the state is DeliveryTrying; with 0x46
    // in place of 0x25 it is DeliveryFailed with code 70.
    if (failure >= 0) {
        change.state = DeliveryFailed;
        change.code = failure;
    } else if (delivered >= partCount) {
        change.state = DeliveryDelivered;
    } else if (trying) {
        change.state = DeliveryTrying;
    } else {
        change.state = DeliveryPending;
    }
    // The code is stored only for a failure, so leaving the failed state also clears the old code.
    if (change.state == DeliveryFailed)
        database.execute(
            "UPDATE SmsQueueData SET Delivery = ?, DeliveryCode = ? WHERE ID = ?",
            {std::int64_t{change.state}, std::int64_t{change.code}, std::int64_t{queueId}});
    else
        database.execute("UPDATE SmsQueueData SET Delivery = ?, DeliveryCode = NULL WHERE ID = ?",
                         {std::int64_t{change.state}, std::int64_t{queueId}});
    return change;
}

std::vector<DeliveryChange> DeliveryStore::expire(std::int64_t sentBefore) {
    std::vector<DeliveryChange> expired;
    if (!connected())
        return expired;
    WriteTransaction transaction(db());
    CADORecordset rs(db());
    // The newest part decides: with parts sent at 100 and 500 and sentBefore 400 the message
    // stays. Without parts the maximum is NULL and the comparison is not true, so the message is
    // not expired.
    rs.open("SELECT ID FROM SmsQueueData WHERE Delivery IN (0, 3) AND "
            "(SELECT MAX(SentTime) FROM SentPart WHERE QueueID = SmsQueueData.ID) < ?",
            {sentBefore});
    if (rs.recordCount() > 0) {
        for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
            DeliveryChange change;
            rs.getLong("ID", change.queueId);
            change.state = DeliveryExpired;
            change.changed = true;
            expired.push_back(change);
        }
    }
    rs.close();
    for (const DeliveryChange& change : expired)
        db().execute("UPDATE SmsQueueData SET Delivery = ?, DeliveryCode = NULL WHERE ID = ?",
                     {std::int64_t{DeliveryExpired}, std::int64_t{change.queueId}});
    transaction.commit();
    return expired;
}

// The test and the change are one UPDATE, so nothing can alter the row between them. With maxTries
// 3 a failed row with SendCount 2, or NULL counted as 0, goes back to the queue; one with 3 stays
// and gives false.
bool DeliveryStore::scheduleRetry(int queueId, int port, int maxTries, std::int64_t retryAt) {
    if (!connected())
        return false;
    // Only a row still failed (SmsFailed) goes back; one an operator
    // handled meanwhile stays as it is.
    db().execute("UPDATE SmsQueueData SET DataType = 0, RetryAt = ?, RetryPort = ? "
                 "WHERE ID = ? AND DataType = 2 AND IFNULL(SendCount, 0) < ?",
                 {retryAt, std::int64_t{port}, std::int64_t{queueId}, std::int64_t{maxTries}});
    return db().getRecordsAffected() > 0;
}

// Counts messages, not parts: three parts with the same QueueID add 1. A part sent exactly at
// since is included.
int DeliveryStore::messagesSentSince(int port, std::int64_t since) {
    if (!connected())
        return 0;
    CADORecordset rs(db());
    if (!rs.open("SELECT COUNT(DISTINCT QueueID) AS N FROM SentPart WHERE Port = ? AND "
                 "SentTime >= ?",
                 {std::int64_t{port}, since}) ||
        rs.recordCount() == 0)
        return 0;
    rs.moveFirst();
    int count = 0;
    rs.getLong("N", count);
    return count;
}

} // namespace DataMag
