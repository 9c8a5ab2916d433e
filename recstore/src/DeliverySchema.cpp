/*
 * Adds the delivery columns, the SentPart table and its indexes to a database, passing over what
 * is already there, so it can be run again. One overload works on a connection the caller has open
 * and begins no transaction itself; the other opens the file through SQLite directly and works in
 * a transaction of its own. Both go through kColumns and then kStatements, and need SmsQueueData
 * and SmsStatus to exist.
 */
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/DeliveryStore.h"

#include <memory>
#include <sqlite3.h>

namespace DataMag {

namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // Copied before sqlite3_free releases the message; sqlite3_errstr covers the case that
        // SQLite gave none.
        const std::string text = error != nullptr ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw CADOException(static_cast<std::uint32_t>(rc), "delivery schema: " + text);
    }
}

bool hasColumn(sqlite3* db, const std::string& table, const std::string& column) {
    bool found = false;
    const std::string sql = "PRAGMA table_info(" + table + ")";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw CADOException(static_cast<std::uint32_t>(sqlite3_errcode(db)), sqlite3_errmsg(db));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        // Column 1 of table_info is the column's name. A table that does not exist gives no rows,
        // so the answer is false and the ALTER TABLE that follows fails.
        const unsigned char* name = sqlite3_column_text(raw, 1);
        if (name != nullptr && column == reinterpret_cast<const char*>(name))
            found = true;
    }
    return found;
}

// The columns are added without a default, so older rows hold NULL; DeliveryStore::stateOn reads a
// NULL Delivery as no known state.
struct Column {
    const char* table;
    const char* name;
    const char* type;
};

// Table and column names below are fixed texts, never outside input.
constexpr Column kColumns[] = {
    {"SmsQueueData", "Delivery", "INTEGER"}, {"SmsQueueData", "DeliveryCode", "INTEGER"},
    {"SmsQueueData", "RetryAt", "INTEGER"},  {"SmsQueueData", "RetryPort", "INTEGER"},
    {"SmsStatus", "QueueID", "INTEGER"},
};

constexpr const char* kStatements[] = {
    "CREATE TABLE IF NOT EXISTS SentPart ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, QueueID INTEGER NOT NULL, PartNumber INTEGER, "
    "PartCount INTEGER, Port INTEGER, Reference INTEGER, Mobile TEXT, SentTime INTEGER, "
    "Status INTEGER)",
    // A report finds its part by port, reference and number, newest first.
    "CREATE INDEX IF NOT EXISTS SentPart_Match ON SentPart (Port, Reference, Mobile, SentTime)",
    "CREATE INDEX IF NOT EXISTS SentPart_QueueID ON SentPart (QueueID)",
    "CREATE INDEX IF NOT EXISTS SentPart_Port_SentTime ON SentPart (Port, SentTime)",
    "CREATE INDEX IF NOT EXISTS SmsQueueData_Delivery ON SmsQueueData (Delivery)",
};

} // namespace

void ensureDeliverySchema(CADODatabase& db) {
    // Columns come first, because the last index in kStatements is on the added Delivery column.
    for (const Column& column : kColumns)
        if (!db.hasColumn(column.table, column.name))
            db.execute(std::string("ALTER TABLE ") + column.table + " ADD COLUMN " + column.name +
                       " " + column.type);
    for (const char* statement : kStatements)
        db.execute(statement);
}

void ensureDeliverySchema(const std::string& databasePath) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(databasePath.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before rc is tested, because sqlite3_open_v2 can hand back a handle even when it
    // fails.
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK)
        throw CADOException(static_cast<std::uint32_t>(rc),
                            "cannot open " + databasePath + " for the delivery tables");
    sqlite3_busy_timeout(raw, 10000);
    // Takes the write lock before the columns are looked at, so what hasColumn finds stays true
    // until the commit. Another process doing the same waits here, up to the 10000 ms set above.
    exec(raw, "BEGIN IMMEDIATE");
    try {
        for (const Column& column : kColumns)
            if (!hasColumn(raw, column.table, column.name))
                exec(raw, std::string("ALTER TABLE ") + column.table + " ADD COLUMN " +
                              column.name + " " + column.type);
        for (const char* statement : kStatements)
            exec(raw, statement);
        exec(raw, "COMMIT");
    } catch (...) {
        // The result is ignored, so the caller sees the first error.
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace DataMag
