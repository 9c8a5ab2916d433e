/*
 * Streams the rows an ExportRequest selects into a CSV file without holding them all in memory.
 * exportCsv opens its own connection, counts the matching rows for the progress total, then sends
 * a caption line and one line per row through a PartFile. The text goes to a name ending in .part
 * and takes the target name by a rename after the last write, so an exception or a cancel before
 * that leaves whatever stood at the target as it was.
 */
#include "recstore/CsvExport.h"

#include "ExportQuery.h"
#include "PageQuery.h"
#include "SqlStatement.h"
#include "recstore/CADOException.h"
#include "recstore/DataSerialize.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace DataMag {

namespace {

constexpr std::int64_t kProgressEvery = 10000;
// 65536 bytes, tested after a whole row, so the buffer can pass it by the length of one row.
constexpr std::size_t kFlushAt = 1 << 16;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The written file, removed again unless kept.
class PartFile {
public:
    explicit PartFile(std::string path) : path_(std::move(path)) {
        out_.open(path_, std::ios::binary | std::ios::trunc);
        if (!out_)
            throw CADOException(0, "export file " + path_ + " cannot be written");
    }
    // An exception or a cancelled export gets here with kept_ false. A failed removal is ignored,
    // as a destructor must not throw.
    ~PartFile() {
        if (!kept_) {
            out_.close();
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    void write(std::string& buffer) {
        out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
        if (!out_)
            throw CADOException(0, "export file " + path_ + " cannot be written");
    }
    void keepAs(const std::string& target) {
        // close writes out what the stream still holds, so a full disk may show up only here; the
        // check before the rename keeps a short file from taking the target's name.
        out_.close();
        if (!out_)
            throw CADOException(0, "export file " + path_ + " cannot be written");
        std::error_code error;
        std::filesystem::rename(path_, target, error);
        if (error)
            throw CADOException(0, "export file " + target + ": " + error.message());
        kept_ = true;
    }

private:
    std::string path_;
    std::ofstream out_;
    bool kept_ = false;
};

} // namespace

std::string exportSelectText(const ExportRequest& request) {
    std::string text = "SELECT ";
    for (std::size_t i = 0; i < request.columns.size(); ++i)
        text += (i == 0 ? "" : ", ") + request.columns[i].column;
    text += " FROM " + request.table;
    if (!request.condition.where.empty())
        text += " WHERE " + request.condition.where;
    return text + " ORDER BY ID DESC";
}

std::int64_t exportRowCount(CADODatabase& db, const ExportRequest& request) {
    SqlStatement count(db.handle(), PageQuery::countText(request.table, request.condition.where));
    count.bind(request.condition.params);
    if (count.step())
        return std::get<std::int64_t>(count.columnValue(0));
    return 0;
}

// A field with no comma, quote or line break goes in as it is. Otherwise it is wrapped in quotes
// and inner quotes are doubled: 5" pipe becomes "5"" pipe".
void appendCsvField(std::string& line, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

ExportResult exportCsv(const std::string& databasePath, const ExportRequest& request,
                       const std::string& path, const ExportProgress& progress) {
    if (request.columns.empty())
        throw CADOException(0, "export without columns");
    CADODatabase db;
    db.open(buildConnectionString(databasePath, ""));

    const std::int64_t total = exportRowCount(db, request);

    ExportResult result;
    PartFile file(path + ".part");
    std::string buffer = kByteOrderMark;
    for (std::size_t i = 0; i < request.columns.size(); ++i) {
        if (i > 0)
            buffer += ',';
        appendCsvField(buffer, request.columns[i].caption);
    }
    buffer += "\r\n";

    SqlStatement rows(db.handle(), exportSelectText(request));
    rows.bind(request.condition.params);
    const int columns = static_cast<int>(request.columns.size());
    while (rows.step()) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                buffer += ',';
            appendCsvField(buffer, rows.columnText(c));
        }
        buffer += "\r\n";
        ++result.rows;
        if (buffer.size() >= kFlushAt)
            file.write(buffer);
        if (progress && result.rows % kProgressEvery == 0 && !progress(result.rows, total)) {
            result.cancelled = true;
            return result;
        }
    }
    rows.reset();
    file.write(buffer);
    file.keepAs(path);
    // Rows added after the count can exceed total: with 100 counted and 103 written the last call
    // reports 103 of 103. Its answer is not used, as the file is already in place.
    if (progress)
        progress(result.rows, std::max(total, result.rows));
    return result;
}

} // namespace DataMag
