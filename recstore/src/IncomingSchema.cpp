#include "recstore/IncomingSchema.h"

#include "recstore/CADODatabase.h"
#include "recstore/DataSerialize.h"

namespace DataMag {

void ensureIncomingSchema(CADODatabase& db) {
    // Tokens of spooled records already stored: a replay cut short between
    // its commit and emptying the spool file stores nothing twice.
    db.execute("CREATE TABLE IF NOT EXISTS IncomingSpoolStored (Token TEXT PRIMARY KEY)");
    // Replies waiting for the reply-collection service. NextTry is in
    // milliseconds since the epoch; State 0 waits, 1 failed for good.
    db.execute("CREATE TABLE IF NOT EXISTS ReplyUploadOutbox ("
               "ID INTEGER PRIMARY KEY AUTOINCREMENT, Port INTEGER, Sender TEXT, Message TEXT, "
               "ReceiveTime TEXT, MobileNo TEXT, UserID TEXT, Attempts INTEGER DEFAULT 0, "
               "NextTry INTEGER, LastError TEXT, State INTEGER DEFAULT 0)");
    // Parts of long replies still waiting for the others; the body is hex.
    db.execute("CREATE TABLE IF NOT EXISTS IncomingPartialParts (PartKey TEXT, Number INTEGER, "
               "Count INTEGER, Alphabet INTEGER, Body TEXT, ReceivedMs INTEGER, "
               "PRIMARY KEY (PartKey, Number))");
    db.execute("CREATE INDEX IF NOT EXISTS ReplyUploadOutboxDue ON ReplyUploadOutbox "
               "(State, NextTry)");
}

void ensureIncomingSchema(const std::string& databasePath) {
    CADODatabase db;
    db.open(buildConnectionString(databasePath, {})); // throws when it cannot
    ensureIncomingSchema(db);
}

} // namespace DataMag
