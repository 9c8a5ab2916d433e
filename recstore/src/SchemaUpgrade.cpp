#include "SchemaUpgrade.h"

#include "SqlStatement.h"
#include "SqliteError.h"
#include "corekit/Log.h"
#include "recstore/CADOException.h"

#include <memory>
#include <sqlite3.h>
#include <vector>

namespace DataMag {

namespace {

// Each step takes the file from the version before it to its own; the steps
// run in order and never change once released.
struct Step {
    int version;
    std::vector<const char*> statements;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> kSteps = {
        {2,
         {
             // A row in flight: the port, time and process holding it between
             // the claim and the modem's final answer for its last part.
             "ALTER TABLE SmsQueueData ADD COLUMN ClaimPort INTEGER",
             "ALTER TABLE SmsQueueData ADD COLUMN ClaimTime DATETIME",
             "ALTER TABLE SmsQueueData ADD COLUMN ClaimOwner TEXT",
             // The port that sent or failed the row (ComPort stays its binding).
             "ALTER TABLE SmsQueueData ADD COLUMN SentPort INTEGER",
             "ALTER TABLE SmsQueueData ADD COLUMN FailReason TEXT",
             "ALTER TABLE SmsQueueData ADD COLUMN Priority INTEGER DEFAULT 0",
             // The claim walks waiting rows by priority, then age.
             "CREATE INDEX IF NOT EXISTS SmsQueueData_Claim ON SmsQueueData "
             "(DataType, Priority DESC, ID)",
             // Recovery finds the rows in flight without a scan.
             "CREATE INDEX IF NOT EXISTS SmsQueueData_InFlight ON SmsQueueData (ClaimPort) "
             "WHERE ClaimPort IS NOT NULL",
         }},
    };
    return kSteps;
}

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

Connection openFile(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        throw SqliteError(static_cast<std::uint32_t>(rc),
                          raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 10000);
    return db;
}

void run(sqlite3* db, const std::string& text) {
    SqlStatement stmt(db, text);
    while (stmt.step()) {
    }
    stmt.reset();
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

} // namespace

std::vector<std::string> SchemaUpgrade::statementsAfter(int from) {
    std::vector<std::string> statements;
    for (const Step& step : steps()) {
        if (step.version > from)
            statements.insert(statements.end(), step.statements.begin(), step.statements.end());
    }
    return statements;
}

void SchemaUpgrade::applySteps(sqlite3* db, int from) {
    for (const Step& step : steps()) {
        if (step.version <= from)
            continue;
        for (const char* statement : step.statements)
            run(db, statement);
    }
    run(db, "PRAGMA application_id = " + std::to_string(kApplicationId));
    run(db, "PRAGMA user_version = " + std::to_string(kCurrentVersion));
}

void SchemaUpgrade::upgradeFile(const std::string& path) {
    try {
        {
            Connection reader = openFile(path, SQLITE_OPEN_READONLY);
            const int version = versionOf(path, readVersions(reader.get()));
            if (version == kCurrentVersion)
                return;
        }
        Connection db = openFile(path, SQLITE_OPEN_READWRITE);
        run(db.get(), "BEGIN IMMEDIATE");
        try {
            // Read again under the write lock: another program may have upgraded it meanwhile.
            const int version = versionOf(path, readVersions(db.get()));
            if (version == kCurrentVersion) {
                run(db.get(), "COMMIT");
                return;
            }
            applySteps(db.get(), version);
            run(db.get(), "COMMIT");
            Common::logMessage("upgraded the database " + path + " from schema version " +
                               std::to_string(version) + " to " + std::to_string(kCurrentVersion));
        } catch (...) {
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const SqliteError& e) {
        throw CADOException(e.code(), "cannot upgrade " + path + ": " + e.what());
    }
}

} // namespace DataMag
