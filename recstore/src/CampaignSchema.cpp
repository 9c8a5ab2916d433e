// Indexes the record search, the statistics and the import's duplicate check
// read by, and the campaign and blacklist tables. Idempotent: run each time
// the database is opened at start-up.
#include "CampaignSchema.h"

#include "recstore/CADODatabase.h"
#include "recstore/DataSerialize.h"

namespace DataMag {

namespace {

constexpr const char* kCampaignSchema[] = {
    "CREATE INDEX IF NOT EXISTS PreStoreData_Mobile ON PreStoreData (Mobile)",
    "CREATE INDEX IF NOT EXISTS SmsQueueData_SendTime ON SmsQueueData (SendTime)",
    // The statistics group by state and hour, and by state and number prefix,
    // in the order of these indexes (by state and port: SmsQueueData_DataType_ComPort).
    "CREATE INDEX IF NOT EXISTS SmsQueueData_OutcomeHour ON SmsQueueData "
    "(DataType, substr(SendTime, 1, 13))",
    "CREATE INDEX IF NOT EXISTS SmsQueueData_OutcomePrefix ON SmsQueueData "
    "(DataType, substr(Mobile, 1, 3))",
    "CREATE INDEX IF NOT EXISTS SmsQueueData_ReceiveTime ON SmsQueueData (ReceiveTime)",
    "CREATE INDEX IF NOT EXISTS SmsQueueData_ComPort ON SmsQueueData (ComPort)",
    "CREATE INDEX IF NOT EXISTS ReceiveMsgData_ReceiveTime ON ReceiveMsgData (ReceiveTime)",
    "CREATE INDEX IF NOT EXISTS SmsStatus_ReceiveTime ON SmsStatus (ReceiveTime)",
    "CREATE TABLE IF NOT EXISTS MessageTemplate (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Name TEXT UNIQUE, Body TEXT)",
    // A dispatch as the operator named it; StartAt (seconds since the epoch,
    // NULL = at once) holds its rows back from the claim until then.
    "CREATE TABLE IF NOT EXISTS Campaign (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Name TEXT NOT NULL, Message TEXT, CreateTime DATETIME, StartAt INTEGER)",
    // The claim finds the first waiting test message (no campaign) here.
    "CREATE INDEX IF NOT EXISTS SmsQueueData_ClaimLoose ON SmsQueueData "
    "(DataType, CampaignID, Priority DESC, ID)",
    // A campaign's progress counts its rows by state.
    "CREATE INDEX IF NOT EXISTS SmsQueueData_Campaign ON SmsQueueData (CampaignID, DataType)",
    // Numbers in their normal form that asked for no more messages.
    "CREATE TABLE IF NOT EXISTS Blacklist (Mobile TEXT PRIMARY KEY, AddTime DATETIME, "
    "Source TEXT)",
};

void addCampaignColumn(CADODatabase& db) {
    if (!db.hasColumn("SmsQueueData", "CampaignID"))
        db.execute("ALTER TABLE SmsQueueData ADD COLUMN CampaignID INTEGER");
}

} // namespace

void ensureCampaignSchema(CADODatabase& db) {
    addCampaignColumn(db);
    for (const char* statement : kCampaignSchema)
        db.execute(statement);
}

void ensureCampaignSchema(const std::string& databasePath) {
    CADODatabase db;
    db.open(buildConnectionString(databasePath, ""));
    db.beginTransaction();
    addCampaignColumn(db);
    for (const char* statement : kCampaignSchema)
        db.execute(statement);
    db.commitTransaction();
}

} // namespace DataMag
