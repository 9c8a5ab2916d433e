#pragma once

#include "recstore/CADODatabase.h"

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace DataMag {

// One prepared SQLite statement. Errors are thrown as SqliteError.
class SqlStatement {
public:
    // Prepares exactly one statement; text with a second statement is refused.
    SqlStatement(sqlite3* db, std::string_view text);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Resets the statement and binds the values to its "?" placeholders in
    // order. Texts are bound without a copy: params must stay unchanged until
    // the run ends (the next bind or reset).
    void bind(const SqlParams& params);
    void bind(SqlParams&&) = delete;
    // Advances; true while a row is available.
    bool step();
    // Ends the current run so the statement holds no lock, and drops the
    // bound values.
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    SqlValue columnValue(int column) const;
    // The column as SQLite's text of it, without conversion to a date; empty
    // for NULL. Valid until the next step or reset.
    std::string_view columnText(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };

    [[noreturn]] void fail(int rc) const;
    bool isDateColumn(int column) const;

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

} // namespace DataMag
