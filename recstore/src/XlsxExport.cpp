#include "ExportQuery.h"
#include "SqlStatement.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CsvExport.h"
#include "recstore/DataSerialize.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>
#include <xlsxwriter.h>

namespace DataMag {

namespace {

constexpr std::int64_t kProgressEvery = 10000;
// A sheet holds 1,048,576 rows; one of them is the header.
constexpr lxw_row_t kRowsPerSheet = LXW_ROW_MAX - 1;

// The workbook being written to a part file: closed (which writes the file)
// by finish, or closed and removed when the export ends otherwise.
class PartWorkbook {
public:
    explicit PartWorkbook(std::string path) : path_(std::move(path)) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        book_.reset(workbook_new_opt(path_.c_str(), &options));
        if (!book_)
            throw CADOException(0, "export file " + path_ + " cannot be written");
    }
    ~PartWorkbook() {
        if (book_) {
            book_.reset();
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    PartWorkbook(const PartWorkbook&) = delete;
    PartWorkbook& operator=(const PartWorkbook&) = delete;

    lxw_worksheet* addSheet() {
        lxw_worksheet* sheet = workbook_add_worksheet(book_.get(), nullptr);
        if (sheet == nullptr)
            throw CADOException(0, "export file " + path_ + ": no further sheet");
        return sheet;
    }
    void keepAs(const std::string& target) {
        const lxw_error error = workbook_close(book_.release());
        if (error != LXW_NO_ERROR) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
            throw CADOException(static_cast<std::uint32_t>(error),
                                "export file " + path_ + ": " + lxw_strerror(error));
        }
        std::error_code renameError;
        std::filesystem::rename(path_, target, renameError);
        if (renameError)
            throw CADOException(0, "export file " + target + ": " + renameError.message());
    }

private:
    struct Closer {
        void operator()(lxw_workbook* book) const { workbook_close(book); }
    };
    std::string path_;
    std::unique_ptr<lxw_workbook, Closer> book_;
};

// text is copied into scratch, which the caller reuses, for its final NUL.
void writeCell(lxw_worksheet* sheet, lxw_row_t row, int column, std::string_view text,
               std::string& scratch) {
    if (text.empty())
        return;
    scratch.assign(text);
    const lxw_error error = worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column),
                                                   scratch.c_str(), nullptr);
    if (error != LXW_NO_ERROR)
        throw CADOException(static_cast<std::uint32_t>(error),
                            std::string("export: a cell was not written: ") + lxw_strerror(error));
}

lxw_worksheet* newSheet(PartWorkbook& book, const ExportRequest& request) {
    lxw_worksheet* sheet = book.addSheet();
    std::string scratch;
    for (std::size_t c = 0; c < request.columns.size(); ++c)
        writeCell(sheet, 0, static_cast<int>(c), request.columns[c].caption, scratch);
    return sheet;
}

} // namespace

ExportResult exportXlsx(const std::string& databasePath, const ExportRequest& request,
                        const std::string& path, const ExportProgress& progress) {
    if (request.columns.empty())
        throw CADOException(0, "export without columns");
    CADODatabase db;
    db.open(buildConnectionString(databasePath, ""));
    const std::int64_t total = exportRowCount(db, request);

    ExportResult result;
    PartWorkbook book(path + ".part");
    lxw_worksheet* sheet = newSheet(book, request);
    lxw_row_t row = 0;
    SqlStatement rows(db.handle(), exportSelectText(request));
    rows.bind(request.condition.params);
    const int columns = static_cast<int>(request.columns.size());
    std::string scratch;
    while (rows.step()) {
        if (row == kRowsPerSheet) {
            sheet = newSheet(book, request);
            row = 0;
        }
        ++row;
        for (int c = 0; c < columns; ++c)
            writeCell(sheet, row, c, rows.columnText(c), scratch);
        ++result.rows;
        if (progress && result.rows % kProgressEvery == 0 && !progress(result.rows, total)) {
            result.cancelled = true;
            return result;
        }
    }
    rows.reset();
    book.keepAs(path);
    if (progress)
        progress(result.rows, std::max(total, result.rows));
    return result;
}

} // namespace DataMag
