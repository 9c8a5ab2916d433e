#include "NumberSearch.h"

#include "PgConnection.h"
#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/SqlDialect.h"

#include <array>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace DataMag {

namespace {

// The record tables whose number column users search by part.
constexpr std::array<const char*, 3> kSearchedTables = {"SmsQueueData", "ReceiveMsgData",
                                                        "SmsStatus"};

std::string indexName(const std::string& table) {
    return table + "MobileSearch";
}

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

void ensureOnSqlite(CADODatabase& db, const std::string& table) {
    const std::string index = indexName(table);
    CADORecordset rs(db);
    rs.open("SELECT 1 AS Found FROM sqlite_master WHERE name = ?", {index});
    const bool existed = rs.recordCount() > 0;
    // External content: the index holds trigrams only, the numbers stay in
    // the table. case_sensitive keeps it to instr's literal match.
    db.execute("CREATE VIRTUAL TABLE IF NOT EXISTS " + index + " USING fts5(Mobile, content='" +
               table + "', content_rowid='ID', tokenize='trigram case_sensitive 1')");
    db.execute("CREATE TRIGGER IF NOT EXISTS " + index + "Insert AFTER INSERT ON " + table +
               " BEGIN INSERT INTO " + index + " (rowid, Mobile) VALUES (new.ID, new.Mobile); END");
    db.execute("CREATE TRIGGER IF NOT EXISTS " + index + "Delete AFTER DELETE ON " + table +
               " BEGIN INSERT INTO " + index + " (" + index +
               ", rowid, Mobile) VALUES ('delete', old.ID, old.Mobile); END");
    db.execute("CREATE TRIGGER IF NOT EXISTS " + index + "Update AFTER UPDATE OF ID, Mobile ON " +
               table + " BEGIN INSERT INTO " + index + " (" + index +
               ", rowid, Mobile) VALUES ('delete', old.ID, old.Mobile); INSERT INTO " + index +
               " (rowid, Mobile) VALUES (new.ID, new.Mobile); END");
    if (!existed)
        db.execute("INSERT INTO " + index + " (" + index + ") VALUES ('rebuild')");
}

struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClearer>;

// Runs PostgreSQL's own statement (not SQLite's dialect); the first row's
// first value, "" when none.
std::string runRaw(pg_conn* conn, const std::string& statement) {
    Result result(PQexec(conn, statement.c_str()));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw CADOException(
            SQLITE_ERROR, statement + ": " +
                              (result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn)));
    if (status == PGRES_TUPLES_OK && PQntuples(result.get()) > 0)
        return PQgetvalue(result.get(), 0, 0);
    return {};
}

void ensureOnServer(CADODatabase& db) {
    pg_conn* conn = db.server()->handle();
    // pg_trgm ships with the server (trusted: a database owner may add it).
    // Without it the search scans as before; a savepoint keeps the failure
    // from ending the caller's transaction.
    std::string schema = runRaw(conn, "SELECT n.nspname FROM pg_extension e JOIN pg_namespace n "
                                      "ON n.oid = e.extnamespace WHERE e.extname = 'pg_trgm'");
    if (schema.empty()) {
        runRaw(conn, "SAVEPOINT number_search");
        try {
            // In public, not in the schema of the search path: dropping one
            // program's schema must not take the extension from others.
            runRaw(conn, "CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public");
            runRaw(conn, "RELEASE SAVEPOINT number_search");
            schema = "public";
        } catch (const CADOException& e) {
            runRaw(conn, "ROLLBACK TO SAVEPOINT number_search");
            Common::logMessage("number search without an index: " + e.getDescription(),
                               Common::LogLevelWarning);
            return;
        }
    }
    for (const char* table : kSearchedTables) {
        const std::string quotedSchema = "\"" + schema + "\"";
        runRaw(conn, "CREATE INDEX IF NOT EXISTS \"" + indexName(table) + "\" ON \"" + table +
                         "\" USING gin (\"Mobile\" " + quotedSchema + ".gin_trgm_ops)");
    }
}

} // namespace

void ensureNumberSearchSchema(CADODatabase& db) {
    if (db.isServer()) {
        ensureOnServer(db);
        return;
    }
    for (const char* table : kSearchedTables)
        ensureOnSqlite(db, table);
}

bool hasNumberSearch(const std::string& table) {
    for (const char* searched : kSearchedTables)
        if (table == searched)
            return true;
    return false;
}

SqlCondition numberContainsCondition(const std::string& table, const std::string& column,
                                     const std::string& part) {
    // A number part has no case to fold: instr matches it literally.
    const std::string literal = "instr(" + column + ", ?) > 0";
    if (!hasNumberSearch(table) || characters(part) < kNumberSearchMinChars)
        return {literal, {part}};
    const std::string index = indexName(table);
    // SQLite: the part as one FTS5 phrase ("" doubles a quote); PostgreSQL:
    // a LIKE pattern the trigram index serves (\ % _ escaped). The recheck
    // drops what either lets through beyond the literal match.
    const std::string sqlite = "ID IN (SELECT rowid FROM " + index + " WHERE " + index +
                               " MATCH '\"' || replace(?, '\"', '\"\"') || '\"')";
    const std::string server = column + " LIKE '%' || replace(replace(replace(?, '\\', '\\\\'), "
                                        "'%', '\\%'), '_', '\\_') || '%' ESCAPE '\\'";
    return {SqlDialect::eitherEngine(sqlite, server) + " AND " + literal, {part, part}};
}

} // namespace DataMag
