// Time from opening a record page to its rows shown, first and last page, at
// 1,000,000 rows per page (the sent and failed pages share one table of
// 2,000,000), beside the bare SQLite statements that read the same rows.
#include "ApplicationCore.h"
#include "GlobalEvn.h"
#include "pages/RecordListPage.h"
#include "pages/SmsFailSendQueuePage.h"
#include "pages/SmsReceiveStatusPage.h"
#include "pages/SmsReplyMsgPage.h"
#include "pages/SmsSendedQueuePage.h"

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr long long kRows = 1000000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
        sqlite3_free(error);
        std::exit(1);
    }
}

// The rows of every record page, written in one statement per table.
void fill(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "BEGIN");
    exec(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                 std::to_string(2 * kRows) +
                 ") INSERT INTO SmsQueueData (USERID, Mobile, Message, ReceiveTime, SendTime, "
                 "DataType, ComPort, SendCount, SentPort, FailReason) SELECT 'Admin', "
                 "CAST(13800000000 + x AS TEXT), 'benchmark message', '2026-01-01 08:00:00', "
                 "'2026-01-01 08:00:01', CASE x % 2 WHEN 0 THEN 3 ELSE 2 END, 0, 1, x % 8 + 1, "
                 "CASE x % 2 WHEN 0 THEN '' ELSE '+CMS ERROR: 38' END FROM n");
    exec(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                 std::to_string(kRows) +
                 ") INSERT INTO SmsStatus (Mobile, ReceiveTime, Status) SELECT "
                 "CAST(13800000000 + x AS TEXT), '2026-01-01 08:00:02', '00' FROM n");
    exec(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                 std::to_string(kRows) +
                 ") INSERT INTO ReceiveMsgData (Mobile, Message, ReceiveTime, UserID, BandMobile) "
                 "SELECT CAST(13800000000 + x AS TEXT), 'reply', '2026-01-01 08:00:03', 'Admin', "
                 "'13900000000' FROM n");
    exec(db, "COMMIT");
    exec(db, "ANALYZE");
    sqlite3_close(db);
}

// The bare statements of one page, read to the last column: the limit the
// page's own reading can approach.
double sqliteMs(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                (void)sqlite3_column_text(statement, c);
        sqlite3_finalize(statement);
        runs.push_back(msSince(start));
    }
    sqlite3_close(db);
    return median(runs);
}

struct PageCase {
    const char* name;
    std::function<std::unique_ptr<RecordListPage>()> make;
    std::string table;
    std::string condition;
    int pageSize;
};

void measure(const PageCase& c, const std::string& path) {
    QWidget host;
    host.resize(1280, 800);
    host.show();
    QCoreApplication::processEvents();

    // Opening: the page's window is made and its first page read and shown.
    std::vector<double> opens;
    int pages = 0;
    for (int run = 0; run < 5; ++run) {
        auto page = c.make();
        const auto start = Clock::now();
        page->createPage(&host);
        page->setGeometry(0, 0, 1280, 800);
        page->show();
        QCoreApplication::processEvents();
        opens.push_back(msSince(start));
        pages = page->selector()->count();
        if (page->list()->rowCount() != c.pageSize) {
            std::fprintf(stderr, "%s: %d rows shown\n", c.name, page->list()->rowCount());
            std::exit(1);
        }
    }

    // The last page: chosen once (nothing known about the pages between),
    // then again, and the page opened again while it is shown.
    auto page = c.make();
    page->createPage(&host);
    page->setGeometry(0, 0, 1280, 800);
    page->show();
    QCoreApplication::processEvents();
    auto start = Clock::now();
    page->pager().showPage(pages - 1);
    QCoreApplication::processEvents();
    const double lastFirst = msSince(start);
    std::vector<double> lasts;
    for (int run = 0; run < 5; ++run) {
        page->pager().showPage(0);
        start = Clock::now();
        page->pager().showPage(pages - 1);
        QCoreApplication::processEvents();
        lasts.push_back(msSince(start));
    }
    std::vector<double> reopens;
    for (int run = 0; run < 5; ++run) {
        start = Clock::now();
        page->activatePage();
        QCoreApplication::processEvents();
        reopens.push_back(msSince(start));
    }
    const int lastRows = page->list()->rowCount();

    const std::string where = " WHERE " + c.condition;
    const double bareFirst =
        sqliteMs(path, "SELECT * FROM " + c.table + where + " ORDER BY ID DESC LIMIT " +
                           std::to_string(c.pageSize));
    const double bareLast =
        sqliteMs(path, "SELECT * FROM " + c.table + where + " ORDER BY ID ASC LIMIT " +
                           std::to_string(lastRows));
    const double bareCount = sqliteMs(path, "SELECT count(*) FROM " + c.table + where);

    std::printf("%-8s %7d pages  open first page %7.2f ms (first %7.2f)   last page %7.2f ms "
                "(first jump %7.2f)   reopen on last %7.2f ms\n",
                c.name, pages, median(opens), opens.front(), median(lasts), lastFirst,
                median(reopens));
    std::printf("         sqlite3 alone: first page %6.2f ms, last page %6.2f ms, count %6.2f ms\n",
                bareFirst, bareLast, bareCount);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ostrel-pages-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path dir = pattern;
    std::filesystem::current_path(dir);
    {
        QApplication app(argc, argv);
        ApplicationCore core;
        core.initialize();
        const std::string path = GlobalEvn::getSingleton().getDatabasePath();
        const auto fillStart = Clock::now();
        fill(path);
        std::printf("filled %lld sent, %lld failed, %lld receipts, %lld replies in %.1f s\n\n",
                    kRows, kRows, kRows, kRows, msSince(fillStart) / 1000.0);

        const PageCase cases[] = {
            {"sent", [] { return std::make_unique<SmsSendedQueuePage>(false); }, "SmsQueueData",
             "DataType=3 AND ClaimPort IS NULL", SmsQueuePage::kPageSize},
            {"failed", [] { return std::make_unique<SmsFailSendQueuePage>(false); }, "SmsQueueData",
             "DataType=2", SmsQueuePage::kPageSize},
            {"receipts", [] { return std::make_unique<SmsReceiveStatusPage>(false); }, "SmsStatus",
             "1=1", 100},
            {"replies", [] { return std::make_unique<SmsReplyMsgPage>(false); }, "ReceiveMsgData",
             "1=1", 100},
        };
        for (const PageCase& c : cases)
            measure(c, path);
        std::printf("\ntarget: a page shown within 50 ms of opening it, first or last page\n");
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
    return 0;
}
