// CSV export of a filtered set from a real database file.
#include "recstore/CsvExport.h"

#include "TempDatabase.h"
#include "recstore/CADOException.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

using namespace DataMag;

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CsvExportTest : public RecstoreTest::TempDatabase {
protected:
    void SetUp() override {
        exec("INSERT INTO SmsQueueData (Mobile, Message, DataType, ComPort) VALUES "
             "('13800000001', '你好，世界', 2, 1), "
             "('13800000002', 'a,b', 2, 1), "
             "('13800000003', 'say \"hi\"', 2, 1), "
             "('13800000004', 'two\r\nlines', 2, 1), "
             "('13800000005', 'not exported', 0, 1)");
        request_.table = "SmsQueueData";
        request_.columns = {{"号码", "Mobile"}, {"内容", "Message"}, {"端口", "ComPort"}};
    }
    std::string target() const {
        return (std::filesystem::path(path()).parent_path() / "out.csv").string();
    }
    ExportRequest request_;
};

TEST_F(CsvExportTest, WritesTheFilteredRowsQuotedWithBomAndCrlf) {
    RecordFilter filter;
    filter.state = 2;
    request_.condition = buildFilterCondition(filter, kQueueFilterColumns);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    const ExportResult result = exportCsv(path(), request_, target(), [&](auto done, auto total) {
        reports.emplace_back(done, total);
        return true;
    });
    EXPECT_EQ(result.rows, 4);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(readFile(target()), "\xEF\xBB\xBF号码,内容,端口\r\n"
                                  "13800000004,\"two\r\nlines\",1\r\n"
                                  "13800000003,\"say \"\"hi\"\"\",1\r\n"
                                  "13800000002,\"a,b\",1\r\n"
                                  "13800000001,你好，世界,1\r\n");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t{4}, std::int64_t{4}));
    EXPECT_FALSE(std::filesystem::exists(target() + ".part"));
}

TEST_F(CsvExportTest, CancelledOrFailedExportLeavesNoFile) {
    exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
         "INSERT INTO SmsQueueData (Mobile, Message) SELECT '139' || i, 'm' FROM n");
    std::int64_t seen = 0;
    const ExportResult result = exportCsv(path(), request_, target(), [&](auto done, auto) {
        seen = done;
        return false;
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(seen, result.rows);
    EXPECT_FALSE(std::filesystem::exists(target()));
    EXPECT_FALSE(std::filesystem::exists(target() + ".part"));

    EXPECT_THROW(exportCsv(path(), request_, "/nonexistent-dir/out.csv"), CADOException);
}

} // namespace

namespace {

// The cells of every sheet of a workbook as openpyxl reads them: one line
// per row, cells joined by a tab, a line "--" between sheets, line breaks
// inside a cell as "\n".
std::string readWorkbook(const std::string& path) {
    const std::string script =
        // Control characters are stored in OOXML's _xHHHH_ form, which
        // Excel reads back and openpyxl's read-only cells leave to unescape.
        "import openpyxl, sys\n"
        "from openpyxl.utils.escape import unescape\n"
        "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
        "out = []\n"
        "for sheet in book.worksheets:\n"
        "    if out: out.append('--')\n"
        "    for row in sheet.iter_rows(values_only=True):\n"
        "        out.append('\\t'.join('' if v is None else unescape(str(v)).replace('\\r', "
        "'\\\\r')"
        ".replace('\\n', '\\\\n') for v in row))\n"
        "sys.stdout.buffer.write(('\\n'.join(out) + '\\n').encode('utf-8'))\n";
    const std::filesystem::path scriptPath =
        std::filesystem::path(path).parent_path() / "read_xlsx.py";
    std::ofstream(scriptPath) << script;
    // Debian's python3, for which tools/install-deps installs python3-openpyxl
    // (a python3 earlier in PATH may be another one without it).
    const std::string command =
        "/usr/bin/python3 '" + scriptPath.string() + "' '" + path + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe)
        throw std::runtime_error("cannot run python3 for openpyxl");
    std::string text;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get()))
        text.append(chunk, n);
    return text;
}

TEST_F(CsvExportTest, XlsxHoldsTheFilteredRowsAsTextThatOpenpyxlReadsBack) {
    RecordFilter filter;
    filter.state = 2;
    request_.condition = buildFilterCondition(filter, kQueueFilterColumns);
    const std::string file = (std::filesystem::path(path()).parent_path() / "导出.xlsx").string();
    const ExportResult result = exportXlsx(path(), request_, file);
    EXPECT_EQ(result.rows, 4);
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));
    EXPECT_EQ(readWorkbook(file), "号码\t内容\t端口\n"
                                  "13800000004\ttwo\\r\\nlines\t1\n"
                                  "13800000003\tsay \"hi\"\t1\n"
                                  "13800000002\ta,b\t1\n"
                                  "13800000001\t你好，世界\t1\n");
}

TEST_F(CsvExportTest, CancelledXlsxExportLeavesNoFile) {
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
         "INSERT INTO SmsQueueData (Mobile, Message, DataType) SELECT '138', 'x', 2 FROM n");
    const std::string file = (std::filesystem::path(path()).parent_path() / "out.xlsx").string();
    const ExportResult result =
        exportXlsx(path(), request_, file, [](auto done, auto) { return done < 10000; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

} // namespace
