#pragma once

#include "recstore/CADODatabase.h"

#include <string>
#include <vector>

namespace DataMag {

// The rows of one query on a connection, read row by row. The query runs to
// completion in open (like a client-side static cursor), so the recordset
// holds no lock on the file while it is read.
class CADORecordset {
public:
    explicit CADORecordset(CADODatabase& database);
    ~CADORecordset();
    CADORecordset(const CADORecordset&) = delete;
    CADORecordset& operator=(const CADORecordset&) = delete;

    // True when the query gave a result set (also an empty one).
    bool open(const std::string& query, const SqlParams& params = {});
    bool isOpen() const { return open_; }
    int recordCount() const;
    void moveFirst();
    void moveNext();
    bool atEnd() const;

    // Column reads of the current row, by column name (case-insensitive).
    // Null reads as 0, "" and a null date; a type the read cannot convert
    // gives false and leaves the output unchanged.
    bool getLong(const std::string& column, int& value) const;
    bool getText(const std::string& column, std::string& value,
                 const std::string& dateFormat = {}) const;
    bool getDateTime(const std::string& column, Common::DateTime& value) const;
    // True when the result has the column (case-insensitive).
    bool hasColumn(const std::string& column) const;

    void close();

    const std::string& getQuery() const { return query_; }
    const std::string& getLastErrorString() const { return lastError_; }
    std::uint32_t getLastErrorCode() const { return lastErrorCode_; }

private:
    [[noreturn]] void raise(std::uint32_t code, const std::string& description) const;
    const SqlValue& field(const std::string& column) const;

    CADODatabase& database_;
    std::vector<std::string> columns_;
    std::vector<std::vector<SqlValue>> rows_;
    std::size_t position_ = 0;
    bool open_ = false;
    std::string query_;
    mutable std::string lastError_;
    mutable std::uint32_t lastErrorCode_ = 0;
};

} // namespace DataMag
