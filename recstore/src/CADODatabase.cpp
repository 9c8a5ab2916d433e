#include "recstore/CADODatabase.h"

#include "ConnectionString.h"
#include "ErrorText.h"
#include "SqlStatement.h"
#include "SqliteError.h"
#include "recstore/CADOException.h"

#include <algorithm>
#include <sqlite3.h>

namespace DataMag {

namespace {

// Writers wait this long for each other before a statement fails as busy.
constexpr int kDefaultBusyTimeoutMs = 10000;
constexpr int kMinimumBusyTimeoutMs = 5000;
// Enough for every distinct statement of a store operation.
constexpr std::size_t kStatementCacheSize = 16;

} // namespace

void CADODatabase::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

CADODatabase::CADODatabase() = default;

CADODatabase::~CADODatabase() {
    close();
}

int CADODatabase::busyTimeoutMs() const {
    if (connectionTimeout_ <= 0)
        return kDefaultBusyTimeoutMs;
    return std::max(kMinimumBusyTimeoutMs, connectionTimeout_ * 1000);
}

bool CADODatabase::open(const std::string& connectionString, const std::string& /*userId*/,
                        const std::string& /*password*/) {
    // SQLite has no user accounts; the file's permissions protect it.
    if (isOpen())
        close();
    if (!connectionString.empty())
        connectionString_ = connectionString;
    try {
        const std::string path = ConnectionString::parse(connectionString_).value("Data Source");
        if (path.empty())
            throw SqliteError(SQLITE_CANTOPEN, "the connection text names no data source");
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::unique_ptr<sqlite3, Closer> db(raw);
        if (rc != SQLITE_OK) {
            const std::string message = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            throw SqliteError(static_cast<std::uint32_t>(rc), message + ": " + path);
        }
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_timeout(raw, busyTimeoutMs());
        // The first statement reads the file header: a file that is not a
        // database fails here rather than in a later operation.
        SqlStatement wal(raw, "PRAGMA journal_mode=WAL");
        while (wal.step()) {
        }
        wal.reset();
        db_ = std::move(db);
    } catch (const SqliteError& e) {
        raise(e.code(), e.what());
    }
    return true;
}

bool CADODatabase::isOpen() const {
    return db_ != nullptr;
}

void CADODatabase::close() {
    statements_.clear();
    db_.reset();
}

SqlStatement& CADODatabase::statement(const std::string& text) {
    if (auto it = statements_.find(text); it != statements_.end())
        return *it->second;
    if (statements_.size() >= kStatementCacheSize)
        statements_.clear();
    auto prepared = std::make_unique<SqlStatement>(db_.get(), text);
    return *statements_.emplace(text, std::move(prepared)).first->second;
}

bool CADODatabase::execute(const std::string& text, const SqlParams& params) {
    recordsAffected_ = 0;
    SqlStatement* stmt = nullptr;
    try {
        stmt = &statement(text);
        stmt->bind(params);
        while (stmt->step()) {
        }
        stmt->reset();
        recordsAffected_ = sqlite3_changes(db_.get());
    } catch (const SqliteError& e) {
        if (stmt != nullptr)
            stmt->reset();
        raise(e.code(), e.what());
    }
    return true;
}

bool CADODatabase::beginTransaction() {
    return execute("BEGIN IMMEDIATE");
}

bool CADODatabase::commitTransaction() {
    return execute("COMMIT");
}

bool CADODatabase::rollbackTransaction() {
    return execute("ROLLBACK");
}

void CADODatabase::raise(std::uint32_t code, const std::string& description) {
    lastErrorCode_ = code;
    errorDescription_ = description;
    lastError_ =
        "Connection String = " + ConnectionString::parse(connectionString_).withoutPassword() +
        "\n" + ErrorText::format("CADODataBase Error", code, description);
    throw CADOException(code, description);
}

} // namespace DataMag
