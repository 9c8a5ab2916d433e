#include "recstore/CADORecordset.h"

#include "ErrorText.h"
#include "SqlStatement.h"
#include "SqliteError.h"
#include "recstore/CADOException.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sqlite3.h>

namespace DataMag {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Text as an integer: leading blanks skipped, digits up to the first other
// character, 0 when the text does not begin with a number.
int textToInt(const std::string& text) {
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

std::string formatDate(const Common::DateTime& date, const std::string& format) {
    if (!date.isValid())
        return {};
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    tm.tm_hour = date.hour();
    tm.tm_min = date.minute();
    tm.tm_sec = date.second();
    char buf[256];
    // The caller chooses the format, as with the stored date's own Format().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const std::size_t n =
        std::strftime(buf, sizeof buf, format.empty() ? "%Y-%m-%d %H:%M:%S" : format.c_str(), &tm);
#pragma GCC diagnostic pop
    return std::string(buf, n);
}

} // namespace

CADORecordset::CADORecordset(CADODatabase& database) : database_(database) {}

CADORecordset::~CADORecordset() {
    close();
}

bool CADORecordset::open(const std::string& query, const SqlParams& params) {
    close();
    if (!query.empty())
        query_ = query;
    const std::size_t start = query_.find_first_not_of(" \t\r\n");
    const std::string text = start == std::string::npos ? std::string() : query_.substr(start);
    SqlStatement* stmt = nullptr;
    try {
        if (!database_.isOpen())
            throw SqliteError(kInvalidPointerCode, "the connection is not open");
        if (database_.isServer()) {
            database_.runOnServer(text, params, &columns_, &rows_);
            open_ = !columns_.empty();
            return open_;
        }
        stmt = &database_.statement(text);
        stmt->bind(params);
        const int count = stmt->columnCount();
        for (int i = 0; i < count; ++i)
            columns_.push_back(stmt->columnName(i));
        while (stmt->step()) {
            std::vector<SqlValue> row;
            row.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                row.push_back(stmt->columnValue(i));
            rows_.push_back(std::move(row));
        }
        stmt->reset();
    } catch (const SqliteError& e) {
        if (stmt != nullptr)
            stmt->reset();
        columns_.clear();
        rows_.clear();
        raise(e.code(), e.what());
    }
    // A statement without a result set leaves the recordset closed.
    open_ = !columns_.empty();
    return open_;
}

int CADORecordset::recordCount() const {
    return static_cast<int>(rows_.size());
}

void CADORecordset::moveFirst() {
    position_ = 0;
}

void CADORecordset::moveNext() {
    if (position_ < rows_.size())
        ++position_;
}

bool CADORecordset::atEnd() const {
    return position_ >= rows_.size();
}

void CADORecordset::close() {
    columns_.clear();
    rows_.clear();
    position_ = 0;
    open_ = false;
}

const SqlValue& CADORecordset::field(const std::string& column) const {
    if (atEnd())
        raise(SQLITE_MISUSE, "there is no current row");
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (sameName(columns_[i], column))
            return rows_[position_][i];
    }
    raise(SQLITE_RANGE, "the result has no column named " + column);
}

bool CADORecordset::hasColumn(const std::string& column) const {
    return std::any_of(columns_.begin(), columns_.end(),
                       [&](const std::string& name) { return sameName(name, column); });
}

bool CADORecordset::isNull(const std::string& column) const {
    return std::holds_alternative<std::monostate>(field(column));
}

bool CADORecordset::getLong(const std::string& column, int& value) const {
    const SqlValue& v = field(column);
    if (std::holds_alternative<std::monostate>(v))
        value = 0;
    else if (const auto* n = std::get_if<std::int64_t>(&v))
        value = static_cast<int>(std::clamp<std::int64_t>(*n, INT_MIN, INT_MAX));
    else if (const auto* d = std::get_if<double>(&v))
        value = static_cast<int>(std::clamp<double>(*d, INT_MIN, INT_MAX));
    else if (const auto* s = std::get_if<std::string>(&v))
        value = textToInt(*s);
    else
        return false;
    return true;
}

bool CADORecordset::getText(const std::string& column, std::string& value,
                            const std::string& dateFormat) const {
    const SqlValue& v = field(column);
    if (std::holds_alternative<std::monostate>(v)) {
        value.clear();
    } else if (const auto* s = std::get_if<std::string>(&v)) {
        // A date kept as text (a server's date columns are text) takes the
        // format asked for, as a date column does.
        std::optional<Common::DateTime> date;
        if (!dateFormat.empty() && (date = Common::DateTime::fromString(*s)))
            value = formatDate(*date, dateFormat);
        else
            value = *s;
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
        value = std::to_string(*n);
    } else if (const auto* d = std::get_if<double>(&v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f", *d);
        value = buf;
    } else if (const auto* t = std::get_if<Common::DateTime>(&v)) {
        value = formatDate(*t, dateFormat);
    } else {
        return false;
    }
    return true;
}

bool CADORecordset::getDateTime(const std::string& column, Common::DateTime& value) const {
    const SqlValue& v = field(column);
    if (std::holds_alternative<std::monostate>(v)) {
        value = Common::DateTime::null();
        return true;
    }
    if (const auto* t = std::get_if<Common::DateTime>(&v)) {
        value = *t;
        return true;
    }
    // A computed column carries no declared type; its text may still be a date.
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (auto date = Common::DateTime::fromString(*s)) {
            value = *date;
            return true;
        }
    }
    return false;
}

void CADORecordset::raise(std::uint32_t code, const std::string& description) const {
    lastErrorCode_ = code;
    lastError_ =
        "Query = " + query_ + "\n" + ErrorText::format("CADORecordset Error", code, description);
    throw CADOException(code, description);
}

} // namespace DataMag
