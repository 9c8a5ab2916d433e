#pragma once

#include "corekit/DateTime.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;

namespace DataMag {

// A value bound to a statement parameter ("?" placeholders, in order).
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Common::DateTime>;
using SqlParams = std::vector<SqlValue>;

class CADORecordset;
class PgConnection;
class SqlStatement;
struct PageCache;

// One open connection to the database: an SQLite file, or a PostgreSQL
// server when the data source is a "postgresql://" URI. The statements are
// written in SQLite's dialect either way (see SqlDialect).
// Connection text: "Data Source=<path or URI>;Password=<password>;".
// A connection is created, used and destroyed on one thread.
class CADODatabase {
public:
    CADODatabase();
    ~CADODatabase();
    CADODatabase(const CADODatabase&) = delete;
    CADODatabase& operator=(const CADODatabase&) = delete;

    // Opens an existing file read-write (never creates one), with WAL,
    // synchronous=FULL and a busy timeout (a wait over a second is logged),
    // or connects to the server of a URI; throws CADOException when the file
    // cannot be opened or the server not reached.
    bool open(const std::string& connectionString, const std::string& userId = {},
              const std::string& password = {});
    bool isOpen() const;
    void close();
    // Runs one statement that returns no rows; throws CADOException on error.
    bool execute(const std::string& statement, const SqlParams& params = {});

    // An immediate transaction: it takes the write lock at once, waiting
    // behind other writers like any single statement does.
    bool beginTransaction();
    bool commitTransaction();
    bool rollbackTransaction();

    int getRecordsAffected() const { return recordsAffected_; }
    const std::string& getConnectionString() const { return connectionString_; }
    const std::string& getLastErrorString() const { return lastError_; }
    const std::string& getErrorDescription() const { return errorDescription_; }
    std::uint32_t getLastErrorCode() const { return lastErrorCode_; }
    void setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }

    // The SQLite connection; null on a server connection.
    sqlite3* handle() const { return db_.get(); }
    // True on a PostgreSQL connection.
    bool isServer() const { return pg_ != nullptr; }
    // The server connection; null on SQLite.
    PgConnection* server() const { return pg_.get(); }
    // True while a transaction is open on the connection.
    bool inTransaction() const;
    // False when the connection is closed or its server went away.
    bool isHealthy() const;
    // True when the table has the column (for idempotent schema steps on
    // either engine).
    bool hasColumn(const std::string& table, const std::string& column);
    // What the list pages learnt on this connection (page bounds, counts).
    PageCache& pageCache();

private:
    friend class CADORecordset;
    struct Closer {
        void operator()(sqlite3* db) const;
    };

    [[noreturn]] void raise(std::uint32_t code, const std::string& description);
    // A prepared statement for the text, kept for reuse (batches run one
    // statement many times). Throws SqliteError.
    SqlStatement& statement(const std::string& text);
    // Runs text on the server connection, in PostgreSQL's dialect, filling
    // columns and rows when given. Throws SqliteError.
    int runOnServer(const std::string& text, const SqlParams& params,
                    std::vector<std::string>* columns = nullptr,
                    std::vector<std::vector<SqlValue>>* rows = nullptr);
    int busyTimeoutMs() const;
    static int onBusy(void* context, int attempt);

    std::unordered_map<std::string, std::unique_ptr<SqlStatement>> statements_;
    std::unique_ptr<PageCache> pageCache_;
    std::unique_ptr<sqlite3, Closer> db_;
    std::unique_ptr<PgConnection> pg_;
    std::unordered_map<std::string, std::string> translated_;
    std::string connectionString_;
    std::string lastError_;
    std::string errorDescription_;
    std::uint32_t lastErrorCode_ = 0;
    int recordsAffected_ = 0;
    int connectionTimeout_ = 0;
    std::chrono::steady_clock::time_point waitStart_;
    bool waitLogged_ = false;
};

} // namespace DataMag
