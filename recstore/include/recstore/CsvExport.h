#pragma once

#include "recstore/RecordFilter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DataMag {

// One column of an export: the caption of the header line and the table
// column it comes from (a program-given name, never user text).
struct ExportColumn {
    std::string caption;
    std::string column;
};

// What to export: the rows of table the condition selects, newest first.
struct ExportRequest {
    std::string table;
    std::vector<ExportColumn> columns;
    SqlCondition condition;
};

struct ExportResult {
    std::int64_t rows = 0; // data rows written
    bool cancelled = false;
};

// Called now and then with the rows written and the total; returning false
// cancels the export.
using ExportProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Writes the rows as CSV to path: UTF-8 with a byte-order mark (so Excel takes
// Chinese text as UTF-8), a header line, CRLF line ends, fields quoted as RFC
// 4180 asks. Rows are streamed from the database, never held together. The
// file appears under its name only once complete; a cancelled or failed
// export leaves none. Throws CADOException when the database or the file
// fails.
ExportResult exportCsv(const std::string& databasePath, const ExportRequest& request,
                       const std::string& path, const ExportProgress& progress = {});

// Writes the rows as an Excel workbook (.xlsx) to path: a header row, then
// the rows as text cells, a further sheet (with its header) after each
// 1,048,575 rows. Written in constant-memory mode, so no more than one row
// is held at a time; otherwise as exportCsv.
ExportResult exportXlsx(const std::string& databasePath, const ExportRequest& request,
                        const std::string& path, const ExportProgress& progress = {});

// One field as it goes into a CSV line: in double quotes, inner quotes
// doubled, when it holds a comma, a quote, CR or LF; else as it is.
void appendCsvField(std::string& line, std::string_view field);

} // namespace DataMag
