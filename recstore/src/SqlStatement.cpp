#include "SqlStatement.h"

#include "SqliteError.h"

#include <algorithm>
#include <cctype>
#include <sqlite3.h>

namespace DataMag {

namespace {

bool onlyBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0 || c == ';'; });
}

} // namespace

void SqlStatement::Finalizer::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

SqlStatement::SqlStatement(sqlite3* db, std::string_view text) : db_(db) {
    if (db_ == nullptr)
        throw SqliteError(kInvalidPointerCode, "the connection is not open");
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_, text.data(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    stmt_.reset(raw);
    if (rc != SQLITE_OK)
        fail(rc);
    if (!stmt_)
        throw SqliteError(SQLITE_MISUSE, "the statement text is empty");
    // A second statement behind the first would be ignored silently; refuse it.
    const std::string_view rest(tail, text.data() + text.size() - tail);
    if (!onlyBlanks(rest)) {
        sqlite3_stmt* next = nullptr;
        const int nextRc =
            sqlite3_prepare_v2(db_, rest.data(), static_cast<int>(rest.size()), &next, nullptr);
        const bool hasStatement = next != nullptr;
        sqlite3_finalize(next);
        if (nextRc != SQLITE_OK || hasStatement)
            throw SqliteError(SQLITE_ERROR, "the statement text holds more than one statement");
    }
}

SqlStatement::~SqlStatement() = default;

void SqlStatement::fail(int rc) const {
    const int code = sqlite3_extended_errcode(db_);
    throw SqliteError(static_cast<std::uint32_t>(code != SQLITE_OK ? code : rc),
                      sqlite3_errmsg(db_));
}

void SqlStatement::bind(const SqlParams& params) {
    sqlite3_reset(stmt_.get());
    const int expected = sqlite3_bind_parameter_count(stmt_.get());
    if (static_cast<std::size_t>(expected) != params.size())
        throw SqliteError(SQLITE_RANGE, "the statement takes " + std::to_string(expected) +
                                            " parameters, " + std::to_string(params.size()) +
                                            " were given");
    for (int i = 0; i < expected; ++i) {
        const SqlValue& value = params[static_cast<std::size_t>(i)];
        const int slot = i + 1;
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(stmt_.get(), slot, *n);
        } else if (const auto* d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(stmt_.get(), slot, *d);
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            // The caller's values outlive the run of the statement: no copy.
            rc = sqlite3_bind_text(stmt_.get(), slot, s->data(), static_cast<int>(s->size()),
                                   SQLITE_STATIC);
        } else if (const auto* t = std::get_if<Common::DateTime>(&value)) {
            // Dates are stored as their text; a null (or invalid) date has no value.
            if (t->isValid()) {
                const std::string text = t->toString();
                rc = sqlite3_bind_text(stmt_.get(), slot, text.data(),
                                       static_cast<int>(text.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(stmt_.get(), slot);
            }
        } else {
            rc = sqlite3_bind_null(stmt_.get(), slot);
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

bool SqlStatement::step() {
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void SqlStatement::reset() {
    sqlite3_reset(stmt_.get());
}

int SqlStatement::columnCount() const {
    return sqlite3_column_count(stmt_.get());
}

std::string SqlStatement::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt_.get(), column);
    return name != nullptr ? name : std::string();
}

bool SqlStatement::isDateColumn(int column) const {
    const char* declared = sqlite3_column_decltype(stmt_.get(), column);
    if (declared == nullptr)
        return false;
    std::string upper(declared);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper.find("DATE") != std::string::npos || upper.find("TIME") != std::string::npos;
}

SqlValue SqlStatement::columnValue(int column) const {
    sqlite3_stmt* stmt = stmt_.get();
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        std::string text(bytes != nullptr ? bytes : "",
                         static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
        // Date columns hold "YYYY-MM-DD HH:MM:SS" text; hand them out as dates.
        if (isDateColumn(column)) {
            if (auto date = Common::DateTime::fromString(text))
                return *date;
        }
        return text;
    }
    default:
        return std::monostate{};
    }
}

std::string_view SqlStatement::columnText(int column) const {
    sqlite3_stmt* stmt = stmt_.get();
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (text == nullptr)
        return {};
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))};
}

} // namespace DataMag
