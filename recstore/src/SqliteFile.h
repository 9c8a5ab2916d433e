#pragma once

#include "SqliteError.h"

#include <memory>
#include <sqlite3.h>
#include <string>

namespace DataMag {

// A raw SQLite connection for looking at a file before the stores use it
// (checking that it is ours, reading its version). Throws SqliteError.
struct SqliteFileCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteFile = std::unique_ptr<sqlite3, SqliteFileCloser>;

inline SqliteFile openSqliteFile(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteFile db(raw);
    if (rc != SQLITE_OK)
        throw SqliteError(static_cast<std::uint32_t>(rc),
                          raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 10000);
    return db;
}

} // namespace DataMag
