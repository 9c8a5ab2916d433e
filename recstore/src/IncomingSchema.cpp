#include "recstore/IncomingSchema.h"

#include "recstore/CADODatabase.h"
#include "recstore/DataSerialize.h"

namespace DataMag {

void ensureIncomingSchema(CADODatabase& db) {
    // Tokens of spooled records already stored: a replay cut short between
    // its commit and emptying the spool file stores nothing twice.
    db.execute("CREATE TABLE IF NOT EXISTS IncomingSpoolStored (Token TEXT PRIMARY KEY)");
}

void ensureIncomingSchema(const std::string& databasePath) {
    CADODatabase db;
    db.open(buildConnectionString(databasePath, {})); // throws when it cannot
    ensureIncomingSchema(db);
}

} // namespace DataMag
