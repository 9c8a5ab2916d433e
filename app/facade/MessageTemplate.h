#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <vector>

// Messages with fields: a text such as "{姓名}您好，本月应缴{金额}元" filled per
// number from a CSV number file whose first line names the columns (the
// number first, then the fields).
namespace MessageTemplate {

// The names between "{" and "}" in the text, each once, in order of first use.
std::vector<std::string> fieldsOf(const std::string& text);

// A number file with named columns.
struct FieldTable {
    std::vector<std::string> columns; // the header line; columns[0] is the number column
    struct Row {
        std::size_t line = 0; // line in the file, from 1
        std::vector<std::string> values;
    };
    std::vector<Row> rows;
    std::vector<std::size_t> badNumberLines; // rows left out: no number of digits
};

// Reads a CSV file (UTF-8, with or without a byte-order mark; RFC 4180
// quoting; comma, or semicolon or tab when the header has no comma).
// Numbers keep their digits: blanks and "-" are dropped, a leading "+86" or
// "86" before 11 digits too.
FieldTable readFieldTable(std::istream& in);

// What stands in the way of sending: fields the file has no column for, and
// rows whose value is empty for a field the text uses.
struct Check {
    std::vector<std::string> missingFields;
    std::vector<std::size_t> emptyValueLines; // first few lines only
    std::size_t emptyValueRows = 0;
    bool ok() const { return missingFields.empty() && emptyValueRows == 0; }
};
Check check(const std::string& text, const FieldTable& table);

// The text with each "{field}" replaced by the row's value; unknown fields stay.
std::string fill(const std::string& text, const FieldTable& table, const FieldTable::Row& row);

// The first count texts and the longest text of all rows by measure (the
// SMS part count, say; UTF-16 units when none is given), the first of equals.
struct Preview {
    std::vector<std::string> first;
    std::string longest;
    std::size_t longestLine = 0;
    std::size_t longestMeasure = 0;
};
using Measure = std::function<std::size_t(const std::string&)>;
Preview preview(const std::string& text, const FieldTable& table, std::size_t count,
                const Measure& measure = {});

} // namespace MessageTemplate
