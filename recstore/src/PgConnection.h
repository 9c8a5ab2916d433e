#pragma once

#include "recstore/CADODatabase.h"

#include <memory>
#include <string>
#include <vector>

struct pg_conn;

namespace DataMag {

// One connection to a PostgreSQL server through libpq. Statements arrive in
// PostgreSQL's dialect (see SqlDialect). Failures throw SqliteError with the
// nearest SQLite code (so callers test one set of codes) and the server's
// message with its SQLSTATE.
class PgConnection {
public:
    // Connects with libpq's URI syntax; the password comes from the URI,
    // PGPASSFILE or ~/.pgpass. Only the masked URI appears in messages.
    static std::unique_ptr<PgConnection> connect(const std::string& uri);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement with the values bound to $1, $2, ...; fills columns
    // and rows when the statement gives rows. Returns the rows affected.
    int run(const std::string& text, const SqlParams& params, std::vector<std::string>* columns,
            std::vector<std::vector<SqlValue>>* rows);
    bool inTransaction() const;
    // False once the server has gone away; the connection must be reopened.
    bool healthy() const;

private:
    struct Finisher {
        void operator()(pg_conn* conn) const;
    };
    explicit PgConnection(pg_conn* conn, std::string maskedUri);

    std::unique_ptr<pg_conn, Finisher> conn_;
    std::string maskedUri_;
};

} // namespace DataMag
