// CSV export of a filtered set from a real database file.
#include "recstore/CsvExport.h"

#include "TempDatabase.h"
#include "recstore/CADOException.h"

#include <filesystem>
#include <fstream>
#include <sstream>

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
