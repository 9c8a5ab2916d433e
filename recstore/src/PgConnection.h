#pragma once

#include "recstore/CADODatabase.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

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
    // The connection's socket, for poll(); -1 when it has none.
    int socket() const;
    // Reads what the server sent and drops the notifications it holds; the
    // number of notifications. Throws SqliteError when the server went away.
    int takeNotifications();
    // libpq's connection, for what run() does not cover (COPY, see CopyIn).
    pg_conn* handle() const { return conn_.get(); }

private:
    struct Finisher {
        void operator()(pg_conn* conn) const;
    };
    explicit PgConnection(pg_conn* conn, std::string maskedUri);

    [[noreturn]] void fail(const pg_result* result) const;
    // The name of the statement prepared for the text, preparing it on first use.
    const std::string& prepared(const std::string& text, const std::vector<unsigned>& types);

    std::unique_ptr<pg_conn, Finisher> conn_;
    // Statements prepared on this connection, by text: a claim or a batch
    // row is parsed and planned once per connection.
    std::unordered_map<std::string, std::string> prepared_;
    unsigned long preparedCount_ = 0;
    std::string maskedUri_;
};

} // namespace DataMag
