#include "SchemaUpgrade.h"

#include "NumberSearch.h"
#include "QueueCount.h"
#include "SqlStatement.h"
#include "SqliteFile.h"
#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/DataSerialize.h"

#include <sqlite3.h>
#include <vector>

namespace DataMag {

namespace {

// One change of a step. A change that adds a column names it, and is left
// out where the column is there already: files of version 2 got the columns
// and tables of step 3 at every open before they were a step, so step 3 must
// find some of its work done.
struct Change {
    const char* statement;
    const char* table = nullptr;
    const char* column = nullptr;
    // A change that differs by engine runs as code instead of a statement.
    void (*apply)(CADODatabase&) = nullptr;
};

// Each step takes the file from the version before it to its own; the steps
// run in order and never change once released. Table and column names are
// fixed texts, never outside input.
struct Step {
    int version;
    std::vector<Change> changes;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> kSteps = {
        {2,
         {
             // A row in flight: the port, time and process holding it between
             // the claim and the modem's final answer for its last part.
             {"ALTER TABLE SmsQueueData ADD COLUMN ClaimPort INTEGER"},
             {"ALTER TABLE SmsQueueData ADD COLUMN ClaimTime DATETIME"},
             {"ALTER TABLE SmsQueueData ADD COLUMN ClaimOwner TEXT"},
             // The port that sent or failed the row (ComPort stays its binding).
             {"ALTER TABLE SmsQueueData ADD COLUMN SentPort INTEGER"},
             {"ALTER TABLE SmsQueueData ADD COLUMN FailReason TEXT"},
             {"ALTER TABLE SmsQueueData ADD COLUMN Priority INTEGER DEFAULT 0"},
             // The claim walks waiting rows by priority, then age.
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_Claim ON SmsQueueData "
              "(DataType, Priority DESC, ID)"},
             // Recovery finds the rows in flight without a scan.
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_InFlight ON SmsQueueData (ClaimPort) "
              "WHERE ClaimPort IS NOT NULL"},
         }},
        {3,
         {
             // The receive path. Tokens of spooled records already stored: a
             // replay cut short between its commit and emptying the spool file
             // stores nothing twice.
             {"CREATE TABLE IF NOT EXISTS IncomingSpoolStored (Token TEXT PRIMARY KEY)"},
             // Replies waiting for the reply-collection service. NextTry is in
             // milliseconds since the epoch; State 0 waits, 1 failed for good.
             {"CREATE TABLE IF NOT EXISTS ReplyUploadOutbox ("
              "ID INTEGER PRIMARY KEY AUTOINCREMENT, Port INTEGER, Sender TEXT, Message TEXT, "
              "ReceiveTime TEXT, MobileNo TEXT, UserID TEXT, Attempts INTEGER DEFAULT 0, "
              "NextTry INTEGER, LastError TEXT, State INTEGER DEFAULT 0)"},
             // Parts of long replies still waiting for the others; the body is hex.
             {"CREATE TABLE IF NOT EXISTS IncomingPartialParts (PartKey TEXT, Number INTEGER, "
              "Count INTEGER, Alphabet INTEGER, Body TEXT, ReceivedMs INTEGER, "
              "PRIMARY KEY (PartKey, Number))"},
             {"CREATE INDEX IF NOT EXISTS ReplyUploadOutboxDue ON ReplyUploadOutbox "
              "(State, NextTry)"},
             // Delivery reports: each accepted part with the modem's reference,
             // and the report's state on its queue row.
             {"ALTER TABLE SmsQueueData ADD COLUMN Delivery INTEGER", "SmsQueueData", "Delivery"},
             {"ALTER TABLE SmsQueueData ADD COLUMN DeliveryCode INTEGER", "SmsQueueData",
              "DeliveryCode"},
             // Automatic retries: when a failed row may go again, and the port
             // that failed it.
             {"ALTER TABLE SmsQueueData ADD COLUMN RetryAt INTEGER", "SmsQueueData", "RetryAt"},
             {"ALTER TABLE SmsQueueData ADD COLUMN RetryPort INTEGER", "SmsQueueData", "RetryPort"},
             {"ALTER TABLE SmsStatus ADD COLUMN QueueID INTEGER", "SmsStatus", "QueueID"},
             {"CREATE TABLE IF NOT EXISTS SentPart ("
              "ID INTEGER PRIMARY KEY AUTOINCREMENT, QueueID INTEGER NOT NULL, PartNumber INTEGER, "
              "PartCount INTEGER, Port INTEGER, Reference INTEGER, Mobile TEXT, SentTime INTEGER, "
              "Status INTEGER)"},
             // A report finds its part by port, reference and number, newest first.
             {"CREATE INDEX IF NOT EXISTS SentPart_Match ON SentPart "
              "(Port, Reference, Mobile, SentTime)"},
             {"CREATE INDEX IF NOT EXISTS SentPart_QueueID ON SentPart (QueueID)"},
             {"CREATE INDEX IF NOT EXISTS SentPart_Port_SentTime ON SentPart (Port, SentTime)"},
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_Delivery ON SmsQueueData (Delivery)"},
             // The record search, the statistics and the import's duplicate check.
             {"CREATE INDEX IF NOT EXISTS PreStoreData_Mobile ON PreStoreData (Mobile)"},
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_SendTime ON SmsQueueData (SendTime)"},
             // The statistics group by state and hour, and by state and number
             // prefix, in the order of these indexes (by state and port:
             // SmsQueueData_DataType_ComPort).
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_OutcomeHour ON SmsQueueData "
              "(DataType, substr(SendTime, 1, 13))"},
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_OutcomePrefix ON SmsQueueData "
              "(DataType, substr(Mobile, 1, 3))"},
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_ReceiveTime ON SmsQueueData (ReceiveTime)"},
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_ComPort ON SmsQueueData (ComPort)"},
             // The sent page lists and counts the sent rows not in flight: from
             // this index alone, in ID order, without visiting a row of the table.
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_Shown ON SmsQueueData (DataType, "
              "ClaimPort)"},
             {"CREATE INDEX IF NOT EXISTS ReceiveMsgData_ReceiveTime ON ReceiveMsgData "
              "(ReceiveTime)"},
             {"CREATE INDEX IF NOT EXISTS SmsStatus_ReceiveTime ON SmsStatus (ReceiveTime)"},
             {"CREATE TABLE IF NOT EXISTS MessageTemplate (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
              "Name TEXT UNIQUE, Body TEXT)"},
             // A dispatch as the operator named it; StartAt (seconds since the
             // epoch, NULL = at once) holds its rows back from the claim until then.
             {"CREATE TABLE IF NOT EXISTS Campaign (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
              "Name TEXT NOT NULL, Message TEXT, CreateTime DATETIME, StartAt INTEGER)"},
             {"ALTER TABLE SmsQueueData ADD COLUMN CampaignID INTEGER", "SmsQueueData",
              "CampaignID"},
             // The claim finds the first waiting test message (no campaign) here.
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_ClaimLoose ON SmsQueueData "
              "(DataType, CampaignID, Priority DESC, ID)"},
             // A campaign's progress counts its rows by state.
             {"CREATE INDEX IF NOT EXISTS SmsQueueData_Campaign ON SmsQueueData "
              "(CampaignID, DataType)"},
             // Numbers in their normal form that asked for no more messages.
             {"CREATE TABLE IF NOT EXISTS Blacklist (Mobile TEXT PRIMARY KEY, AddTime DATETIME, "
              "Source TEXT)"},
             // The host whose ostrel-smsd drives the port (empty on a database
             // of one machine).
             {"ALTER TABLE ComPort ADD COLUMN Host TEXT", "ComPort", "Host"},
             // Every program that runs ports beats here (by the database's clock,
             // in UTC), and leases each port it drives on its ComPort row.
             {"CREATE TABLE IF NOT EXISTS HostState (Host TEXT PRIMARY KEY, Owner TEXT, "
              "HeartbeatTime DATETIME)"},
             {"ALTER TABLE ComPort ADD COLUMN LeaseOwner TEXT", "ComPort", "LeaseOwner"},
             {"ALTER TABLE ComPort ADD COLUMN LeaseExpiry DATETIME", "ComPort", "LeaseExpiry"},
             // Start and stop requests of a desk for a port of another host, and
             // the state the port's host last reported (see PortControlStore).
             {"CREATE TABLE IF NOT EXISTS PortControl (Port INTEGER PRIMARY KEY, "
              "WantRun INTEGER, RequestID INTEGER DEFAULT 0, RequestedBy TEXT, "
              "RequestedAt TEXT, AppliedID INTEGER DEFAULT 0, State INTEGER DEFAULT 0, "
              "StateReason TEXT, StateTime TEXT)"},
             // The index behind "number contains" (FTS5 trigrams on SQLite,
             // pg_trgm on a server), built over the rows already there.
             {nullptr, nullptr, nullptr, ensureNumberSearchSchema},
         }},
        {4,
         {
             // The queue's rows per state, kept by triggers, for the list
             // pages' counts (see QueueCount.h).
             {nullptr, nullptr, nullptr, ensureQueueCountSchema},
         }},
    };
    return kSteps;
}

int readPragma(sqlite3* db, const char* name) {
    SqlStatement stmt(db, std::string("PRAGMA ") + name);
    int value = 0;
    if (stmt.step()) {
        const SqlValue v = stmt.columnValue(0);
        if (const auto* n = std::get_if<std::int64_t>(&v))
            value = static_cast<int>(*n);
    }
    stmt.reset();
    return value;
}

struct Versions {
    int applicationId;
    int userVersion;
};

Versions readVersions(sqlite3* db) {
    return {readPragma(db, "application_id"), readPragma(db, "user_version")};
}

// The version of a file of ours, or a thrown refusal for a foreign or newer one.
int versionOf(const std::string& path, Versions v) {
    if (v.applicationId == 0 && v.userVersion == 0)
        return 1; // made before the schema had a version
    if (v.applicationId != SchemaUpgrade::kApplicationId)
        throw CADOException(SQLITE_NOTADB,
                            path + " is not an OstrelCardSms database (application id " +
                                std::to_string(v.applicationId) + ")");
    if (v.userVersion > SchemaUpgrade::kCurrentVersion)
        throw CADOException(SQLITE_NOTADB,
                            path + " was made by a newer OstrelCardSms (schema version " +
                                std::to_string(v.userVersion) + ", this program knows up to " +
                                std::to_string(SchemaUpgrade::kCurrentVersion) + ")");
    return v.userVersion < 1 ? 1 : v.userVersion;
}

int fileVersion(const std::string& path) {
    try {
        SqliteFile reader = openSqliteFile(path, SQLITE_OPEN_READONLY);
        return versionOf(path, readVersions(reader.get()));
    } catch (const SqliteError& e) {
        throw CADOException(e.code(), "cannot upgrade " + path + ": " + e.what());
    }
}

} // namespace

void SchemaUpgrade::applySteps(CADODatabase& db, int from) {
    for (const Step& step : steps()) {
        if (step.version <= from)
            continue;
        for (const Change& change : step.changes) {
            if (change.apply != nullptr)
                change.apply(db);
            else if (change.column == nullptr || !db.hasColumn(change.table, change.column))
                db.execute(change.statement);
        }
    }
}

void SchemaUpgrade::stampFile(CADODatabase& db) {
    db.execute("PRAGMA application_id = " + std::to_string(kApplicationId));
    db.execute("PRAGMA user_version = " + std::to_string(kCurrentVersion));
}

void SchemaUpgrade::upgradeFile(const std::string& path) {
    if (fileVersion(path) == kCurrentVersion)
        return;
    CADODatabase db;
    db.open(buildConnectionString(path, {}));
    db.beginTransaction();
    try {
        // Read again under the write lock: another program may have upgraded it meanwhile.
        const int version = versionOf(path, readVersions(db.handle()));
        if (version == kCurrentVersion) {
            db.commitTransaction();
            return;
        }
        applySteps(db, version);
        stampFile(db);
        db.commitTransaction();
        Common::logMessage("upgraded the database " + path + " from schema version " +
                           std::to_string(version) + " to " + std::to_string(kCurrentVersion));
    } catch (const CADOException& e) {
        if (db.inTransaction())
            db.rollbackTransaction();
        throw CADOException(e.getCode(), "cannot upgrade " + path + ": " + e.getDescription());
    }
}

} // namespace DataMag
