#include "facade/MessageTemplate.h"

#include "corekit/Unicode.h"

#include <algorithm>
#include <sstream>

namespace MessageTemplate {

namespace {

constexpr std::size_t kReportedLines = 10;

// One CSV record, which may span lines inside quotes; false at the end.
bool readRecord(std::istream& in, char separator, std::vector<std::string>& fields,
                std::size_t& line) {
    fields.clear();
    std::string field;
    bool quoted = false;
    bool any = false;
    char c = 0;
    while (in.get(c)) {
        any = true;
        if (quoted) {
            if (c == '"') {
                if (in.peek() == '"') {
                    in.get();
                    field += '"';
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == separator) {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            ++line;
            break;
        } else if (c != '\r') {
            field += c;
        }
    }
    if (!any)
        return false;
    fields.push_back(std::move(field));
    return true;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The digits of a number cell, without a country code before 11 digits;
// empty when anything else is in it.
std::string numberOf(const std::string& cell) {
    std::string digits;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c == '+' && digits.empty() && i == cell.find_first_not_of(" \t"))
            continue;
        else if (c != ' ' && c != '-' && c != '\t')
            return {};
    }
    if (digits.size() == 13 && digits.compare(0, 2, "86") == 0)
        digits.erase(0, 2);
    return digits;
}

} // namespace

std::vector<std::string> fieldsOf(const std::string& text) {
    std::vector<std::string> fields;
    for (std::size_t open = text.find('{'); open != std::string::npos;
         open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string::npos)
            break;
        const std::string name = text.substr(open + 1, close - open - 1);
        if (!name.empty() && name.find('{') == std::string::npos &&
            std::find(fields.begin(), fields.end(), name) == fields.end())
            fields.push_back(name);
    }
    return fields;
}

FieldTable readFieldTable(std::istream& in) {
    FieldTable table;
    // The separator is chosen from the header line.
    std::string header;
    std::getline(in, header);
    if (header.compare(0, 3, "\xEF\xBB\xBF") == 0)
        header.erase(0, 3);
    char separator = ',';
    if (header.find(',') == std::string::npos)
        separator = header.find(';') != std::string::npos    ? ';'
                    : header.find('\t') != std::string::npos ? '\t'
                                                             : ',';
    {
        std::vector<std::string> names;
        std::size_t ignored = 0;
        std::istringstream headerIn(header + "\n");
        readRecord(headerIn, separator, names, ignored);
        for (std::string& name : names)
            table.columns.push_back(trim(name));
    }
    std::size_t line = 2;
    std::vector<std::string> fields;
    while (true) {
        const std::size_t start = line;
        if (!readRecord(in, separator, fields, line))
            break;
        if (fields.size() == 1 && trim(fields[0]).empty())
            continue; // a blank line
        std::string number = numberOf(fields[0]);
        if (number.empty()) {
            table.badNumberLines.push_back(start);
            continue;
        }
        FieldTable::Row row;
        row.line = start;
        fields[0] = std::move(number);
        fields.resize(std::max(fields.size(), table.columns.size()));
        row.values = std::move(fields);
        table.rows.push_back(std::move(row));
        fields = {};
    }
    return table;
}

Check check(const std::string& text, const FieldTable& table) {
    Check result;
    std::vector<std::size_t> used;
    for (const std::string& field : fieldsOf(text)) {
        const auto at = std::find(table.columns.begin(), table.columns.end(), field);
        if (at == table.columns.end())
            result.missingFields.push_back(field);
        else
            used.push_back(static_cast<std::size_t>(at - table.columns.begin()));
    }
    for (const FieldTable::Row& row : table.rows) {
        const bool empty = std::any_of(used.begin(), used.end(), [&](std::size_t column) {
            return trim(row.values[column]).empty();
        });
        if (!empty)
            continue;
        ++result.emptyValueRows;
        if (result.emptyValueLines.size() < kReportedLines)
            result.emptyValueLines.push_back(row.line);
    }
    return result;
}

std::string fill(const std::string& text, const FieldTable& table, const FieldTable::Row& row) {
    std::string out;
    out.reserve(text.size() + 32);
    std::size_t from = 0;
    while (true) {
        const std::size_t open = text.find('{', from);
        const std::size_t close = open == std::string::npos ? open : text.find('}', open + 1);
        if (close == std::string::npos) {
            out.append(text, from, std::string::npos);
            return out;
        }
        out.append(text, from, open - from);
        const std::string name = text.substr(open + 1, close - open - 1);
        const auto at = std::find(table.columns.begin(), table.columns.end(), name);
        if (at != table.columns.end())
            out += trim(row.values[static_cast<std::size_t>(at - table.columns.begin())]);
        else
            out.append(text, open, close - open + 1);
        from = close + 1;
    }
}

Preview preview(const std::string& text, const FieldTable& table, std::size_t count,
                const Measure& measure) {
    Preview result;
    for (const FieldTable::Row& row : table.rows) {
        std::string filled = fill(text, table, row);
        const std::size_t size = measure ? measure(filled) : Common::utf8ToUtf16(filled).size();
        if (result.first.size() < count)
            result.first.push_back(filled);
        if (size > result.longestMeasure || result.longestLine == 0) {
            result.longestMeasure = size;
            result.longest = std::move(filled);
            result.longestLine = row.line;
        }
    }
    return result;
}

} // namespace MessageTemplate
