#include "ServerDatabase.h"

#include "DatabaseFile.h"
#include "SchemaUpgrade.h"
#include "WriteTransaction.h"
#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/DataSerialize.h"
#include "recstore/SqlDialect.h"

#include <sqlite3.h>

namespace DataMag {

namespace {

// The advisory lock every host takes while it looks at or builds the schema.
constexpr std::int64_t kSchemaLock = SchemaUpgrade::kApplicationId;

bool hasTable(CADODatabase& db, const std::string& table) {
    CADORecordset rs(db);
    rs.open("SELECT 1 AS Found FROM information_schema.tables WHERE table_schema = "
            "current_schema() AND table_name = ?",
            {table});
    return rs.recordCount() > 0;
}

// The version row a server database keeps in place of SQLite's pragmas.
int readVersion(CADODatabase& db, const std::string& shown) {
    CADORecordset rs(db);
    rs.open("SELECT ApplicationId, Version FROM SchemaVersion");
    if (rs.recordCount() != 1)
        throw CADOException(SQLITE_NOTADB, shown + " has a damaged schema version table");
    rs.moveFirst();
    int application = 0;
    int version = 0;
    rs.getLong("ApplicationId", application);
    rs.getLong("Version", version);
    if (application != SchemaUpgrade::kApplicationId)
        throw CADOException(SQLITE_NOTADB, shown + " is not an OstrelCardSms database");
    if (version > SchemaUpgrade::kCurrentVersion)
        throw CADOException(SQLITE_NOTADB,
                            shown + " was made by a newer OstrelCardSms (schema version " +
                                std::to_string(version) + ", this program knows up to " +
                                std::to_string(SchemaUpgrade::kCurrentVersion) + ")");
    return version;
}

} // namespace

void ServerDatabase::ensure(const std::string& uri) {
    const std::string shown = SqlDialect::maskPassword(uri);
    CADODatabase db;
    db.open(buildConnectionString(uri, {}));
    WriteTransaction transaction(db);
    db.execute("SELECT pg_advisory_xact_lock(?)", {kSchemaLock});
    if (!hasTable(db, "SmsQueueData")) {
        for (const std::string& statement : DatabaseFile::firstVersionStatements())
            db.execute(statement);
        SchemaUpgrade::applySteps(db, 1);
        for (const auto& [name, value] : DatabaseFile::initialSettings())
            db.execute("INSERT INTO SystemSetting (ItemName, ItemValue) VALUES (?, ?)",
                       {name, value});
        db.execute("CREATE TABLE SchemaVersion (ApplicationId INTEGER, Version INTEGER)");
        db.execute("INSERT INTO SchemaVersion (ApplicationId, Version) VALUES (?, ?)",
                   {std::int64_t{SchemaUpgrade::kApplicationId},
                    std::int64_t{SchemaUpgrade::kCurrentVersion}});
        transaction.commit();
        Common::logMessage("created the database tables on " + shown);
        return;
    }
    if (!hasTable(db, "SchemaVersion"))
        throw CADOException(SQLITE_NOTADB,
                            shown + " is not an OstrelCardSms database (no schema version)");
    const int version = readVersion(db, shown);
    if (version == SchemaUpgrade::kCurrentVersion) {
        transaction.commit();
        return;
    }
    SchemaUpgrade::applySteps(db, version);
    db.execute("UPDATE SchemaVersion SET Version = ?",
               {std::int64_t{SchemaUpgrade::kCurrentVersion}});
    transaction.commit();
    Common::logMessage("upgraded the database " + shown + " from schema version " +
                       std::to_string(version) + " to " +
                       std::to_string(SchemaUpgrade::kCurrentVersion));
}

} // namespace DataMag
