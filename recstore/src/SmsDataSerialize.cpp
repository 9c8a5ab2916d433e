#include "recstore/SmsDataSerialize.h"

#include "BatchInsert.h"
#include "GroupCommit.h"
#include "PageQuery.h"
#include "RowReader.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"
#include "recstore/QueueListener.h"
#include "recstore/SqlDialect.h"

namespace DataMag {

namespace {

constexpr const char* kTable = "SmsQueueData";

// The values of one row, once for the single insert and each row of a batch.
constexpr const char* kInsertRow = "(?, ?, ?, ?, ?, ?, ?, ?)";
const std::string kInsert = std::string("INSERT INTO SmsQueueData (USERID, Mobile, Message, "
                                        "DataType, ComPort, SendCount, Priority, CampaignID) "
                                        "VALUES ") +
                            kInsertRow;

// The oldest row of the type bound to the port, and the oldest unbound one:
// each arm walks the (DataType, ComPort) index in ID order, so the claim stays
// cheap however long the queue is.
const std::string kClaim =
    "SELECT * FROM (SELECT * FROM SmsQueueData WHERE DataType = ? AND ComPort = ? "
    "AND (RetryAt IS NULL OR RetryAt <= ?) "
    "ORDER BY ID LIMIT 1) "
    "UNION ALL SELECT * FROM (SELECT * FROM SmsQueueData WHERE DataType = ? AND ComPort = 0 "
    "AND (RetryAt IS NULL OR (RetryAt <= ? AND (? = 0 OR RetryPort IS NULL OR RetryPort <> ?))) "
    "ORDER BY ID LIMIT 1) "
    "ORDER BY ID LIMIT 1";

// Whether the row's number is on the blacklist (a primary-key lookup).
const std::string kOptedOut =
    "EXISTS (SELECT 1 FROM Blacklist WHERE Blacklist.Mobile = SmsQueueData.Mobile)";

// What a port may take of the waiting rows: bound to it or to no port; a
// row waiting for a retry once its time has come, an unbound one not by the
// port that failed it while another port can send.
const std::string kClaimable = "AND (IFNULL(ComPort, 0) = 0 OR ComPort = ?) "
                               "AND (RetryAt IS NULL OR (RetryAt <= ? AND (IFNULL(ComPort, 0) <> 0 "
                               "OR ? = 0 OR RetryPort IS NULL OR RetryPort <> ?))) ";

// One statement claims: the sub-select finds the candidate, the outer guard
// "DataType = 0" makes a row changed meanwhile (claimed elsewhere, stopped,
// deleted) no match, and RETURNING hands back the row as claimed. On a
// server the sub-selects lock their row and skip rows other claimers hold, so
// claimers on many hosts neither wait for each other nor take a row twice.
// The candidate is the better of two: the first test message (no campaign),
// found through its own index even when quiet hours hold a long queue of
// campaign rows back; and the first row of any campaign that has started
// (or any row), an arm that quiet hours switch off as a whole. The "+" keeps
// that arm on the claim index, in priority and ID order.
// A row to a blacklisted number is failed instead of put in flight, so it
// leaves the queue's head and never reaches a modem.
const std::string kClaimNext =
    "UPDATE SmsQueueData SET DataType = CASE WHEN " + kOptedOut +
    " THEN 2 ELSE 3 END, ClaimPort = CASE WHEN " + kOptedOut +
    " THEN NULL ELSE CAST(? AS INTEGER) END, ClaimTime = CASE WHEN " + kOptedOut +
    " THEN NULL ELSE ? END, ClaimOwner = CASE WHEN " + kOptedOut +
    " THEN NULL ELSE ? END, SentPort = CASE WHEN " + kOptedOut +
    " THEN CAST(? AS INTEGER) ELSE SentPort END, FailReason = CASE WHEN " + kOptedOut +
    " THEN ? ELSE FailReason END "
    "WHERE ID = (SELECT ID FROM ("
    "SELECT * FROM (SELECT ID, Priority FROM SmsQueueData WHERE DataType = 0 "
    "AND CampaignID IS NULL " +
    kClaimable + "ORDER BY Priority DESC, ID LIMIT 1" + SqlDialect::kSkipLockedHint +
    ") UNION ALL "
    "SELECT * FROM (SELECT ID, Priority FROM SmsQueueData WHERE DataType = 0 AND ? = 0 " +
    kClaimable +
    "AND +CampaignID NOT IN (SELECT ID FROM Campaign WHERE StartAt IS NOT NULL AND StartAt > ?) "
    "ORDER BY Priority DESC, ID LIMIT 1" +
    SqlDialect::kSkipLockedHint +
    ")) ORDER BY Priority DESC, ID LIMIT 1) AND DataType = 0 "
    "RETURNING *";

// Rows of one batch statement on SQLite (8 values each, far below the
// parameter limit).
constexpr std::size_t kRowsPerInsert = 1000;

// kInsert for rows rows.
std::string insertText(std::size_t rows) {
    std::string text = kInsert;
    for (std::size_t i = 1; i < rows; ++i) {
        text += ", ";
        text += kInsertRow;
    }
    return text;
}

SqlValue textOrNull(const std::string& text) {
    if (text.empty())
        return std::monostate{};
    return text;
}

SqlParams insertParams(const SmsInfoData& row) {
    return {row.USERID,
            row.Mobile,
            row.Message,
            std::int64_t{row.DataType},
            std::int64_t{row.ComPort},
            std::int64_t{row.SendCount},
            std::int64_t{row.Priority},
            row.CampaignID > 0 ? SqlValue(std::int64_t{row.CampaignID}) : SqlValue()};
}

} // namespace

int SmsDataSerialize::getSmsData(const std::string& condition, int pageSize, int pageIndex,
                                 std::vector<SmsInfoData>& rows) {
    return getSmsData(SqlCondition{condition, {}}, pageSize, pageIndex, rows);
}

int SmsDataSerialize::getSmsData(const SqlCondition& condition, int pageSize, int pageIndex,
                                 std::vector<SmsInfoData>& rows) {
    if (!connected())
        return 0;
    readPage(db(), kTable, condition.where, condition.params, pageSize, pageIndex, rows,
             [](CADORecordset& rs, SmsInfoData& row) { parseData(rs, row); });
    return 1;
}

int SmsDataSerialize::getOneSmsData(int dataType, std::int32_t port, SmsInfoData& row,
                                    const RetryFilter& retry) {
    if (!connected())
        return 0;
    CADORecordset rs(db());
    const SqlParams params{
        std::int64_t{dataType}, std::int64_t{port}, retry.now,
        std::int64_t{dataType}, retry.now,          std::int64_t{retry.avoidFailedPort ? 1 : 0},
        std::int64_t{port}};
    if (!rs.open(kClaim, params) || rs.recordCount() == 0)
        return 0;
    rs.moveFirst();
    parseData(rs, row);
    return 1;
}

int SmsDataSerialize::addSmsData(const SmsInfoData& row) {
    if (!connected())
        return 0;
    db().execute(kInsert, insertParams(row));
    if (row.DataType == SmsWaiting)
        notifyWaitingRows(db());
    return 1;
}

int SmsDataSerialize::addSmsDatas(const std::vector<SmsInfoData>& rows) {
    if (!connected())
        return 0;
    const auto insertRow = [this](const SmsInfoData& row) {
        db().execute(kInsert, insertParams(row));
    };
    if (!db().isServer()) {
        insertInChunks(
            db(), rows, kRowsPerInsert, insertText,
            [](SqlParams& params, const SmsInfoData& row) {
                SqlParams values = insertParams(row);
                params.insert(params.end(), std::make_move_iterator(values.begin()),
                              std::make_move_iterator(values.end()));
            },
            insertRow);
        return 1;
    }
    copyInOneTransaction(
        db(), rows, "\"SmsQueueData\"",
        {"\"USERID\"", "\"Mobile\"", "\"Message\"", "\"DataType\"", "\"ComPort\"", "\"SendCount\"",
         "\"Priority\"", "\"CampaignID\""},
        [](CopyIn& copy, const SmsInfoData& row) {
            copy.text(row.USERID);
            copy.text(row.Mobile);
            copy.text(row.Message);
            copy.number(row.DataType);
            copy.number(row.ComPort);
            copy.number(row.SendCount);
            copy.number(row.Priority);
            if (row.CampaignID > 0)
                copy.number(row.CampaignID);
            else
                copy.null();
        },
        insertRow);
    // The copy commits in a transaction of its own; listeners hear of the
    // rows right after it.
    if (!rows.empty())
        notifyWaitingRows(db());
    return 1;
}

int SmsDataSerialize::getSmsDataCount(const std::string& condition) {
    return getSmsDataCount(SqlCondition{condition, {}});
}

int SmsDataSerialize::getSmsDataCount(const SqlCondition& condition) {
    if (!connected())
        return -1;
    return PageQuery::count(db(), kTable, condition.where, condition.params);
}

int SmsDataSerialize::updateSmsDataStatus(std::int32_t id, int dataType, bool markSent) {
    if (!connected())
        return 0;
    if (markSent) {
        db().execute("UPDATE SmsQueueData SET DataType = ?, SendCount = IFNULL(SendCount, 0) + 1, "
                     "SendTime = ? WHERE ID = ?",
                     {std::int64_t{dataType}, DateTime::now(), std::int64_t{id}});
    } else {
        db().execute("UPDATE SmsQueueData SET DataType = ? WHERE ID = ?",
                     {std::int64_t{dataType}, std::int64_t{id}});
    }
    return 1;
}

namespace {

SqlParams claimParams(std::int32_t port, const std::string& owner, const RetryFilter& retry) {
    const std::int64_t avoid = retry.avoidFailedPort ? 1 : 0;
    return {std::int64_t{port}, DateTime::now(), owner, std::int64_t{port},
            std::string(kOptedOutReason),
            // the test messages' arm
            std::int64_t{port}, retry.now, avoid, std::int64_t{port},
            // the campaigns' arm
            std::int64_t{retry.campaignsHeld ? 1 : 0}, std::int64_t{port}, retry.now, avoid,
            std::int64_t{port}, retry.now};
}

bool claimNext(CADODatabase& database, const SqlParams& params, SmsInfoData& row) {
    CADORecordset rs(database);
    if (!rs.open(kClaimNext, params) || rs.recordCount() == 0)
        return false;
    rs.moveFirst();
    SmsDataSerialize::parseData(rs, row);
    return true;
}

void writeOutcome(CADODatabase& database, const SmsOutcome& outcome, DeliveryChange* delivery) {
    database.execute("UPDATE SmsQueueData SET DataType = ?, SentPort = ?, FailReason = ?, "
                     "SendTime = ?, SendCount = IFNULL(SendCount, 0) + ?, "
                     "ClaimPort = NULL, ClaimTime = NULL, ClaimOwner = NULL WHERE ID = ?",
                     {std::int64_t{outcome.dataType}, std::int64_t{outcome.sentPort},
                      textOrNull(outcome.failReason), DateTime::now(),
                      std::int64_t{outcome.countAttempt ? 1 : 0}, std::int64_t{outcome.id}});
    if (outcome.countAttempt) {
        database.execute(outcome.dataType == SmsSent
                             ? "UPDATE ComPort SET SuccessCount = IFNULL(SuccessCount, 0) + 1 "
                               "WHERE \"Index\" = ?"
                             : "UPDATE ComPort SET FailCount = IFNULL(FailCount, 0) + 1 "
                               "WHERE \"Index\" = ?",
                         {std::int64_t{outcome.sentPort}});
    }
    // The references of the accepted parts come with the outcome: one
    // commit for the message rather than one more per part.
    const DeliveryChange change = DeliveryStore::addSentParts(database, outcome.parts);
    if (delivery != nullptr)
        *delivery = change;
}

} // namespace

int SmsDataSerialize::claimSmsData(std::int32_t port, const std::string& owner, SmsInfoData& row,
                                   const RetryFilter& retry) {
    if (!connected())
        return 0;
    const SqlParams params = claimParams(port, owner, retry);
    bool claimed = false;
    // On a file the claims and outcomes of concurrent ports share one
    // transaction and one sync (GroupCommit); the write lock is taken first,
    // so the statement never meets a stale snapshot, and the claims of one
    // group run one after the other on one connection, each seeing the ones
    // before. A server runs the one statement atomically with row locks: no
    // transaction around it, one round trip.
    if (db().isServer())
        claimed = claimNext(db(), params, row);
    else
        GroupCommit::run(
            db(), [&](CADODatabase& database) { claimed = claimNext(database, params, row); });
    return claimed ? 1 : 0;
}

int SmsDataSerialize::finishAndClaim(const SmsOutcome& outcome, DeliveryChange* delivery,
                                     std::int32_t port, const std::string& owner, SmsInfoData& row,
                                     const RetryFilter& retry) {
    if (!connected())
        return 0;
    const SqlParams params = claimParams(port, owner, retry);
    bool claimed = false;
    // Both in one write of a group (a file) or one transaction (a server).
    GroupCommit::run(db(), [&](CADODatabase& database) {
        writeOutcome(database, outcome, delivery);
        claimed = claimNext(database, params, row);
    });
    return claimed ? 1 : 0;
}

int SmsDataSerialize::finishSmsData(std::int32_t id, int dataType, std::int32_t sentPort,
                                    const std::string& failReason, bool countAttempt,
                                    const std::vector<SentPart>& parts, DeliveryChange* delivery) {
    if (!connected())
        return 0;
    SmsOutcome outcome;
    outcome.id = id;
    outcome.dataType = dataType;
    outcome.sentPort = sentPort;
    outcome.failReason = failReason;
    outcome.countAttempt = countAttempt;
    outcome.parts = parts;
    GroupCommit::run(db(),
                     [&](CADODatabase& database) { writeOutcome(database, outcome, delivery); });
    return 1;
}

int SmsDataSerialize::releaseSmsData(std::int32_t id) {
    if (!connected())
        return 0;
    db().execute("UPDATE SmsQueueData SET DataType = 0, ClaimPort = NULL, ClaimTime = NULL, "
                 "ClaimOwner = NULL WHERE ID = ? AND ClaimPort IS NOT NULL",
                 {std::int64_t{id}});
    return db().getRecordsAffected() > 0 ? 1 : 0;
}

std::vector<std::string> SmsDataSerialize::inFlightOwners(std::int32_t port) {
    std::vector<std::string> owners;
    if (!connected())
        return owners;
    CADORecordset rs(db());
    if (!rs.open("SELECT DISTINCT IFNULL(ClaimOwner, '') AS Owner FROM SmsQueueData "
                 "WHERE ClaimPort = ?",
                 {std::int64_t{port}}) ||
        rs.recordCount() == 0)
        return owners;
    for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
        std::string owner;
        rs.getText("Owner", owner);
        owners.push_back(std::move(owner));
    }
    return owners;
}

int SmsDataSerialize::failInFlight(std::int32_t port, const std::string& owner,
                                   const std::string& reason) {
    if (!connected())
        return 0;
    db().execute("UPDATE SmsQueueData SET DataType = 2, FailReason = ?, SentPort = ClaimPort, "
                 "ClaimPort = NULL, ClaimTime = NULL, ClaimOwner = NULL "
                 "WHERE ClaimPort = ? AND IFNULL(ClaimOwner, '') = ?",
                 {reason, std::int64_t{port}, owner});
    return db().getRecordsAffected();
}

int SmsDataSerialize::releaseInFlight(std::int32_t port, const std::string& owner) {
    if (!connected())
        return 0;
    db().execute("UPDATE SmsQueueData SET DataType = 0, ClaimPort = NULL, ClaimTime = NULL, "
                 "ClaimOwner = NULL WHERE ClaimPort = ? AND ClaimOwner = ? AND DataType = 3",
                 {std::int64_t{port}, owner});
    return db().getRecordsAffected();
}

bool SmsDataSerialize::isInFlight(std::int32_t id) {
    if (!connected())
        return false;
    CADORecordset rs(db());
    rs.open("SELECT 1 AS Held FROM SmsQueueData WHERE ID = ? AND ClaimPort IS NOT NULL",
            {std::int64_t{id}});
    return rs.recordCount() > 0;
}

int SmsDataSerialize::failInFlightOfSilentHost(const std::string& host,
                                               const std::string& silentBefore,
                                               const std::string& reason) {
    if (!connected())
        return 0;
    db().execute("UPDATE SmsQueueData SET DataType = 2, FailReason = ?, SentPort = ClaimPort, "
                 "ClaimPort = NULL, ClaimTime = NULL, ClaimOwner = NULL "
                 "WHERE ClaimPort IS NOT NULL AND ClaimOwner = (SELECT Owner FROM HostState "
                 "WHERE Host = ? AND HeartbeatTime < ?)",
                 {reason, host, silentBefore});
    return db().getRecordsAffected();
}

int SmsDataSerialize::moveSmsData(std::int32_t id, int fromType, int toType) {
    if (!connected())
        return 0;
    db().execute("UPDATE SmsQueueData SET DataType = ? WHERE ID = ? AND DataType = ? "
                 "AND ClaimPort IS NULL",
                 {std::int64_t{toType}, std::int64_t{id}, std::int64_t{fromType}});
    return db().getRecordsAffected() > 0 ? 1 : 0;
}

int SmsDataSerialize::parseData(CADORecordset& rs, SmsInfoData& row) {
    rs.getLong("ID", row.ID);
    rs.getText("USERID", row.USERID);
    rs.getText("Mobile", row.Mobile);
    rs.getText("Message", row.Message);
    rs.getDateTime("ReceiveTime", row.ReceiveTime);
    rs.getDateTime("SendTime", row.SendTime);
    rs.getLong("DataType", row.DataType);
    rs.getLong("ComPort", row.ComPort);
    rs.getLong("SendCount", row.SendCount);
    rs.getLong("ClaimPort", row.ClaimPort);
    rs.getDateTime("ClaimTime", row.ClaimTime);
    rs.getText("ClaimOwner", row.ClaimOwner);
    rs.getLong("SentPort", row.SentPort);
    rs.getText("FailReason", row.FailReason);
    rs.getLong("Priority", row.Priority);
    if (rs.hasColumn("Delivery") && !rs.isNull("Delivery")) {
        rs.getLong("Delivery", row.Delivery);
        rs.getLong("DeliveryCode", row.DeliveryCode);
    }
    if (rs.hasColumn("CampaignID"))
        rs.getLong("CampaignID", row.CampaignID);
    return 1;
}

} // namespace DataMag
