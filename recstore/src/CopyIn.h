#pragma once

#include "recstore/CADODatabase.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct pg_conn;

namespace DataMag {

// Rows streamed into a server table with COPY ... FROM STDIN (text format),
// the server's fastest way in: no statement per row, no round trip per row.
// Fields are escaped here (backslash, tab, newline, carriage return), so any
// text arrives as written; the rows are sent in chunks as they are added.
// Used on a PostgreSQL connection inside a transaction of the caller; a
// failure throws CADOException and leaves the transaction to be rolled back.
class CopyIn {
public:
    // table and columns are written in PostgreSQL's form (quoted names).
    CopyIn(CADODatabase& db, const std::string& table, std::initializer_list<const char*> columns);
    // Ends an unfinished copy with an error, so the server discards its rows.
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    void text(std::string_view value);
    void number(std::int64_t value);
    void null();
    void endRow();
    // Sends the rest and ends the copy; returns the rows the server took.
    long long finish();

    // value with COPY's text-format escapes, appended to out.
    static void appendEscaped(std::string& out, std::string_view value);

private:
    void separate();
    void flush();
    [[noreturn]] void fail(const std::string& what);

    pg_conn* conn_;
    std::string buffer_;
    bool rowStarted_ = false;
    bool open_ = false;
};

} // namespace DataMag
