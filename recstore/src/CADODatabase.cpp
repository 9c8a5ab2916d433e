#include "recstore/CADODatabase.h"

#include "ConnectionString.h"
#include "ErrorText.h"
#include "PageCache.h"
#include "PgConnection.h"
#include "SqlStatement.h"
#include "SqliteError.h"
#include "corekit/Log.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/SqlDialect.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace DataMag {

namespace {

// Writers wait this long for each other before a statement fails as busy.
constexpr int kDefaultBusyTimeoutMs = 10000;
constexpr int kMinimumBusyTimeoutMs = 5000;
// Enough for every distinct statement the stores of one thread run; the
// connection is shared by them (see ConnectionPool).
constexpr std::size_t kStatementCacheSize = 48;
// A wait for the lock this long is logged: it means a writer held it long.
constexpr auto kLongLockWait = std::chrono::milliseconds(1000);

// A write of a group runs in a savepoint, and SQLite keeps a copy of every
// page the write changes in the transaction's statement journal: some 36
// pages per claim or outcome with the queue's indexes. Past SQLite's own
// limit of 64 KiB that journal goes to a temporary file, created, written
// and deleted for every group; that cost more than the rest of a message's
// writes together. Up to this size it stays in memory; a bigger one (a
// dispatch of a whole list) still spills to a file rather than to memory.
constexpr int kStatementJournalInMemoryBytes = 16 << 20;

// Before SQLite's first use in the process, so at load time: SQLite takes
// this setting only before it is initialised.
const bool statementJournalConfigured =
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kStatementJournalInMemoryBytes) == SQLITE_OK;

using Clock = std::chrono::steady_clock;

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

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
        if (SqlDialect::isServerName(path)) {
            pg_ = PgConnection::connect(path);
            return true;
        }
        if (!statementJournalConfigured) {
            static std::once_flag logged;
            std::call_once(logged, [] {
                Common::logMessage("database: SQLite was in use before its statement journal "
                                   "could be kept in memory; every grouped write creates a "
                                   "temporary file",
                                   Common::LogLevelWarning);
            });
        }
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::unique_ptr<sqlite3, Closer> db(raw);
        if (rc != SQLITE_OK) {
            const std::string message = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            throw SqliteError(static_cast<std::uint32_t>(rc), message + ": " + path);
        }
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_handler(raw, &CADODatabase::onBusy, this);
        // The first statement reads the file header: a file that is not a
        // database fails here rather than in a later operation.
        SqlStatement wal(raw, "PRAGMA journal_mode=WAL");
        while (wal.step()) {
        }
        wal.reset();
        // Every commit reaches the disk before it returns: a message recorded
        // as sent stays sent after a power cut, not only after a crash.
        SqlStatement durable(raw, "PRAGMA synchronous=FULL");
        while (durable.step()) {
        }
        durable.reset();
        db_ = std::move(db);
    } catch (const SqliteError& e) {
        raise(e.code(), e.what());
    }
    return true;
}

// SQLite's own timeout handler sleeps up to 100 ms between tries; with many
// writers a waiter can lose the lock to others at every wake-up for seconds.
// Short sleeps keep its chances even, and a long wait leaves a log line.
int CADODatabase::onBusy(void* context, int attempt) {
    auto* self = static_cast<CADODatabase*>(context);
    if (attempt == 0) {
        self->waitStart_ = Clock::now();
        self->waitLogged_ = false;
    }
    const long long waited = millisecondsSince(self->waitStart_);
    if (waited >= self->busyTimeoutMs()) {
        Common::logMessage("database: gave up after waiting " + std::to_string(waited) +
                               " ms for the lock",
                           Common::LogLevelError);
        return 0;
    }
    if (!self->waitLogged_ && waited >= kLongLockWait.count()) {
        self->waitLogged_ = true;
        Common::logMessage("database: waiting " + std::to_string(waited) +
                               " ms for the lock held by another connection",
                           Common::LogLevelWarning);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(attempt < 20 ? 200 : 2000));
    return 1;
}

bool CADODatabase::isOpen() const {
    return db_ != nullptr || pg_ != nullptr;
}

bool CADODatabase::inTransaction() const {
    if (pg_)
        return pg_->inTransaction();
    return db_ != nullptr && sqlite3_get_autocommit(db_.get()) == 0;
}

bool CADODatabase::isHealthy() const {
    if (pg_)
        return pg_->healthy();
    return db_ != nullptr;
}

bool CADODatabase::hasColumn(const std::string& table, const std::string& column) {
    CADORecordset rs(*this);
    if (pg_) {
        rs.open("SELECT 1 AS Found FROM information_schema.columns WHERE table_schema = "
                "current_schema() AND table_name = ? AND column_name = ?",
                {table, column});
        return rs.recordCount() > 0;
    }
    rs.open("SELECT 1 AS Found FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE",
            {table, column});
    return rs.recordCount() > 0;
}

int CADODatabase::runOnServer(const std::string& text, const SqlParams& params,
                              std::vector<std::string>* columns,
                              std::vector<std::vector<SqlValue>>* rows) {
    auto it = translated_.find(text);
    if (it == translated_.end()) {
        if (translated_.size() >= kStatementCacheSize)
            translated_.clear();
        it = translated_.emplace(text, SqlDialect::toPostgres(text)).first;
    }
    return pg_->run(it->second, params, columns, rows);
}

PageCache& CADODatabase::pageCache() {
    if (!pageCache_)
        pageCache_ = std::make_unique<PageCache>();
    return *pageCache_;
}

void CADODatabase::close() {
    statements_.clear();
    translated_.clear();
    pageCache_.reset();
    db_.reset();
    pg_.reset();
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
    if (pg_) {
        try {
            recordsAffected_ = runOnServer(text, params);
        } catch (const SqliteError& e) {
            raise(e.code(), e.what());
        }
        return true;
    }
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
    ConnectionString shown = ConnectionString::parse(connectionString_);
    shown.set("Data Source", SqlDialect::maskPassword(shown.value("Data Source")));
    lastError_ = "Connection String = " + shown.withoutPassword() + "\n" +
                 ErrorText::format("CADODataBase Error", code, description);
    throw CADOException(code, description);
}

} // namespace DataMag
