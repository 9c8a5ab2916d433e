#pragma once

#include "corekit/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace DataMag {

// A value bound to a statement parameter ("?" placeholders, in order).
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Common::DateTime>;
using SqlParams = std::vector<SqlValue>;

class CADORecordset;

// One open connection to the database file (SQLite underneath).
// Connection text: "Data Source=<path>;Password=<password>;".
class CADODatabase {
public:
    CADODatabase();
    ~CADODatabase();
    CADODatabase(const CADODatabase&) = delete;
    CADODatabase& operator=(const CADODatabase&) = delete;

    bool open(const std::string& connectionString, const std::string& userId = {},
              const std::string& password = {});
    bool isOpen() const;
    void close();
    // Runs a statement that returns no rows; throws CADOException on error.
    bool execute(const std::string& statement, const SqlParams& params = {});

    int getRecordsAffected() const { return recordsAffected_; }
    const std::string& getConnectionString() const { return connectionString_; }
    const std::string& getLastErrorString() const { return lastError_; }
    const std::string& getErrorDescription() const { return errorDescription_; }
    std::uint32_t getLastErrorCode() const { return lastErrorCode_; }
    void setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }

    sqlite3* handle() const { return db_; }

private:
    friend class CADORecordset;
    [[noreturn]] void raise(std::uint32_t code, const std::string& description);

    sqlite3* db_ = nullptr;
    std::string connectionString_;
    std::string lastError_;
    std::string errorDescription_;
    std::uint32_t lastErrorCode_ = 0;
    int recordsAffected_ = 0;
    int connectionTimeout_ = 0;
};

} // namespace DataMag
