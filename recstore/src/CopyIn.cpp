#include "CopyIn.h"

#include "PgConnection.h"
#include "recstore/CADOException.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace DataMag {

namespace {

// Rows are handed to libpq in chunks of about this size.
constexpr std::size_t kChunkBytes = 256 * 1024;

struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClearer>;

std::string trimmed(const char* text) {
    std::string out = text != nullptr ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

pg_conn* serverOf(CADODatabase& db) {
    PgConnection* server = db.server();
    if (server == nullptr)
        throw CADOException(SQLITE_MISUSE, "COPY needs a PostgreSQL connection");
    return server->handle();
}

} // namespace

CopyIn::CopyIn(CADODatabase& db, const std::string& table,
               std::initializer_list<const char*> columns)
    : conn_(serverOf(db)) {
    std::string statement = "COPY " + table + " (";
    bool first = true;
    for (const char* column : columns) {
        if (!first)
            statement += ", ";
        first = false;
        statement += column;
    }
    statement += ") FROM STDIN";
    Result result(PQexec(conn_, statement.c_str()));
    if (!result || PQresultStatus(result.get()) != PGRES_COPY_IN)
        fail(result ? trimmed(PQresultErrorMessage(result.get())) : trimmed(PQerrorMessage(conn_)));
    open_ = true;
    buffer_.reserve(kChunkBytes + 4096);
}

CopyIn::~CopyIn() {
    if (!open_)
        return;
    PQputCopyEnd(conn_, "copy abandoned");
    while (Result result{PQgetResult(conn_)}) {
    }
}

void CopyIn::appendEscaped(std::string& out, std::string_view value) {
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

void CopyIn::separate() {
    if (rowStarted_)
        buffer_ += '\t';
    rowStarted_ = true;
}

void CopyIn::text(std::string_view value) {
    separate();
    appendEscaped(buffer_, value);
}

void CopyIn::number(std::int64_t value) {
    separate();
    buffer_ += std::to_string(value);
}

void CopyIn::null() {
    separate();
    buffer_ += "\\N";
}

void CopyIn::endRow() {
    buffer_ += '\n';
    rowStarted_ = false;
    if (buffer_.size() >= kChunkBytes)
        flush();
}

void CopyIn::flush() {
    if (buffer_.empty())
        return;
    if (PQputCopyData(conn_, buffer_.data(), static_cast<int>(buffer_.size())) != 1)
        fail(trimmed(PQerrorMessage(conn_)));
    buffer_.clear();
}

long long CopyIn::finish() {
    flush();
    open_ = false;
    if (PQputCopyEnd(conn_, nullptr) != 1)
        fail(trimmed(PQerrorMessage(conn_)));
    Result result(PQgetResult(conn_));
    const bool done = result && PQresultStatus(result.get()) == PGRES_COMMAND_OK;
    const std::string message =
        result ? trimmed(PQresultErrorMessage(result.get())) : trimmed(PQerrorMessage(conn_));
    const long long rows = done ? std::atoll(PQcmdTuples(result.get())) : 0;
    while (Result more{PQgetResult(conn_)}) {
    }
    if (!done)
        fail(message);
    return rows;
}

void CopyIn::fail(const std::string& what) {
    const std::uint32_t code = PQstatus(conn_) == CONNECTION_OK ? SQLITE_ERROR : SQLITE_CANTOPEN;
    throw CADOException(code, "COPY failed: " + what);
}

} // namespace DataMag
