#pragma once

#include <string>

namespace DataMag {

// The differences between the two database engines, in one place. The stores
// write their statements once, in SQLite's dialect; on a PostgreSQL
// connection every statement passes through toPostgres before it is prepared.
class SqlDialect {
public:
    // Written in a claim's sub-select after its LIMIT: a comment to SQLite
    // (whose single writer needs no row lock), "FOR UPDATE SKIP LOCKED" on
    // PostgreSQL, so concurrent claimers pass over each other's rows.
    static constexpr const char* kSkipLockedHint = " /*skip-locked*/";

    // A part of a statement that differs between the engines: SQLite runs
    // sqlite (server follows in a comment), toPostgres puts server in its
    // place. Both bind the same "?" values in the same order; server must
    // not hold "*/".
    static std::string eitherEngine(const std::string& sqlite, const std::string& server);

    // True when the database name is a PostgreSQL URI rather than a file path.
    static bool isServerName(const std::string& name);
    // The URI with any password replaced by "***", for logs and errors.
    static std::string maskPassword(const std::string& name);

    // The statement in PostgreSQL's dialect:
    //  - "?" placeholders become $1, $2, ... in order;
    //  - every bare name that is not an SQL word is double-quoted as written,
    //    so the tables keep their mixed-case names ("ComPort"."Index");
    //    a name followed by "(" is a function unless it follows INTO, TABLE,
    //    EXISTS, ON, REFERENCES, FROM, JOIN or UPDATE;
    //  - INTEGER PRIMARY KEY [AUTOINCREMENT] becomes a BIGINT identity,
    //    INTEGER becomes BIGINT, DATETIME stays text in the same
    //    "YYYY-MM-DD HH:MM:SS" form, REAL and BLOB get PostgreSQL's names;
    //  - IFNULL is COALESCE, instr is strpos, LIKE is ILIKE (SQLite's LIKE ignores case),
    //    datetime('now', 'localtime') is the local time as that text,
    //    datetime('now') the server's UTC time as that text;
    //  - BEGIN IMMEDIATE/DEFERRED/EXCLUSIVE is BEGIN, temp.X is pg_temp.X,
    //    INSERT OR IGNORE is INSERT ... ON CONFLICT DO NOTHING;
    //  - a sub-select in FROM without a name gets one;
    //  - kSkipLockedHint becomes FOR UPDATE SKIP LOCKED;
    //  - a part written by eitherEngine becomes its server form.
    // String literals, quoted names and other comments pass unchanged.
    static std::string toPostgres(const std::string& text);
};

} // namespace DataMag
