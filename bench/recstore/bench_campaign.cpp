// Figures for the record tools on a Release build, over a queue of
// 1,000,000 messages (default; the first argument sets the count):
//   1. filtered page load and count (number part; state and port; a date
//      range), target 50 ms each with the indexes;
//   2. statistics over the queue and 100,000 replies (target under 1 s);
//   3. CSV export of every row against the sqlite3 tool's ".mode csv" of the
//      same query (target at most 2x), the export's peak memory (target under
//      50 MB, measured in a child process that does only the export), and a
//      round trip of the file through python3's csv reader; the same export
//      to .xlsx beside it (time and peak memory), read back by openpyxl;
//   4. a claim with every waiting row in one campaign, outside and inside
//      quiet hours (quiet: no row may be taken, none is scanned for it).
// Usage: bench_campaign [row count]

#include "BenchTiming.h"
#include "recstore/CADODatabase.h"
#include "recstore/ConnectionPool.h"
#include "recstore/CsvExport.h"
#include "recstore/DataManager.h"
#include "recstore/DataSerialize.h"
#include "recstore/MessageStatistics.h"
#include "recstore/RecordFilter.h"
#include "recstore/SmsDataSerialize.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace DataMag;

using namespace BenchTiming;

namespace {

int runTool(const std::string& command) {
    const int rc = std::system(command.c_str());
    if (rc != 0)
        std::fprintf(stderr, "command failed (%d): %s\n", rc, command.c_str());
    return rc;
}

const ExportRequest& queueExport(const SqlCondition& condition) {
    static ExportRequest request;
    request.table = "SmsQueueData";
    request.columns = {{"ID", "ID"},
                       {"号码", "Mobile"},
                       {"内容", "Message"},
                       {"入队时间", "ReceiveTime"},
                       {"发送时间", "SendTime"},
                       {"状态", "DataType"},
                       {"端口", "ComPort"}};
    request.condition = condition;
    return request;
}

// Exports in a child process; its peak resident size in KiB, -1 on failure.
long exportPeakKiB(const std::string& db, const std::string& file, double& seconds,
                   bool xlsx = false) {
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            if (xlsx)
                exportXlsx(db, queueExport({}), file);
            else
                exportCsv(db, queueExport({}), file);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string pattern = (fs::temp_directory_path() / "bench-campaign-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path folder = pattern;
    const std::string db = (folder / "OstrelData.db").string();
    ensureDatabase(db);
    // Row i: number 138 and i in eight digits, a Chinese text with a comma,
    // state i % 4, port i % 8 + 1, a day of 2026-01 and an hour.
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(rows - 1) +
        ") INSERT INTO SmsQueueData (Mobile, Message, DataType, ComPort, ReceiveTime, SendTime) "
        "SELECT printf('138%08d', i), '您好，第' || i || '条 \"通知\"', i % 4, i % 8 + 1, "
        "datetime('2026-01-01', '+' || (i % 30) || ' days', '+' || (i % 24) || ' hours'), "
        "datetime('2026-01-01', '+' || (i % 30) || ' days', '+' || (i % 24) || ' hours') FROM n";
    {
        CADODatabase fillDb;
        fillDb.open(buildConnectionString(db, ""));
        fillDb.execute(fill);
    }
    ensureDatabase(db); // indexes over the filled table
    std::printf("queue of %ld messages\n", rows);

    {
        DataManager manager;
        SmsDataSerialize queue;
        queue.initialize(db, "");
        struct Case {
            const char* name;
            RecordFilter filter;
        };
        RecordFilter number;
        number.number = "8000123";
        RecordFilter statePort;
        statePort.state = 2;
        statePort.port = 3;
        RecordFilter days;
        days.from = Common::DateTime(2026, 1, 10);
        days.until = Common::DateTime(2026, 1, 10, 23, 59, 59);
        const Case cases[] = {
            {"number part", number}, {"state and port", statePort}, {"one day", days}};
        for (const Case& c : cases) {
            const SqlCondition condition = buildFilterCondition(c.filter, kQueueFilterColumns);
            int count = 0;
            const double countMs = medianMs(5, [&] { count = queue.getSmsDataCount(condition); });
            // The count on a fresh connection: nothing remembered.
            const double coldCountMs = medianMs(5, [&] {
                ConnectionPool::closeThreadConnections();
                SmsDataSerialize fresh;
                fresh.initialize(db, "");
                count = fresh.getSmsDataCount(condition);
            });
            std::vector<SmsInfoData> page;
            const double pageMs = medianMs(5, [&] {
                page.clear();
                queue.getSmsData(condition, 180, 3, page);
            });
            std::printf("filter %-15s count %7d: count %7.1f ms (%7.1f ms on a fresh "
                        "connection), page 4 %7.1f ms (limit 50)\n",
                        c.name, count, countMs, coldCountMs, pageMs);
        }
    }

    {
        // Statistics over the whole queue (half of it sent or failed) and
        // 100,000 replies.
        CADODatabase fillDb;
        fillDb.open(buildConnectionString(db, ""));
        fillDb.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "99999) INSERT INTO ReceiveMsgData (Mobile, Message, ReceiveTime) "
                       "SELECT printf('138%08d', i), 'TD', datetime('2026-01-01', '+' || (i % 30) "
                       "|| ' days') FROM n");
        const std::vector<CarrierPrefixes> carriers{
            {"移动", {"134", "135", "136", "137", "138", "139"}},
            {"联通", {"130", "131", "132"}},
            {"电信", {"133", "153", "189"}}};
        MessageStatistics stats;
        const double ms = medianMs(3, [&] { stats = computeStatistics(db, carriers); });
        std::printf("statistics over %ld messages: %.0f ms (limit 1000); %zu days, %zu hours, "
                    "%zu ports, %zu carriers\n",
                    rows, ms, stats.byDay.size(), stats.byHour.size(), stats.byPort.size(),
                    stats.byCarrier.size());
    }

    const std::string ours = (folder / "ours.csv").string();
    const std::string tool = (folder / "tool.csv").string();
    double oursSeconds = 0;
    const long peak = exportPeakKiB(db, ours, oursSeconds);
    const double toolSeconds = secondsOf([&] {
        runTool("sqlite3 -csv -header '" + db +
                "' 'SELECT ID, Mobile, Message, ReceiveTime, SendTime, DataType, ComPort FROM "
                "SmsQueueData ORDER BY ID DESC' > '" +
                tool + "'");
    });
    std::printf("export %ld rows: ours %.2f s, sqlite3 .mode csv %.2f s, ratio %.2f (limit 2)\n",
                rows, oursSeconds, toolSeconds, oursSeconds / toolSeconds);
    std::printf("export peak memory %.1f MB (limit 50)\n", static_cast<double>(peak) / 1024.0);
    // The file read back by python3's csv reader: row count and a Chinese text.
    runTool("python3 -c \"import csv,sys; f=open(sys.argv[1], encoding='utf-8-sig', newline=''); "
            "r=list(csv.reader(f)); print('python csv: header', r[0][1], r[0][2], 'rows', len(r)-1,"
            " 'last', r[-1][1], r[-1][2]); assert len(r)-1==int(sys.argv[2]) and "
            "r[-1][2]=='您好，第0条 \\\"通知\\\"'\" '" +
            ours + "' " + std::to_string(rows));

    const std::string book = (folder / "ours.xlsx").string();
    double bookSeconds = 0;
    const long bookPeak = exportPeakKiB(db, book, bookSeconds, true);
    std::printf("export %ld rows to .xlsx: %.2f s (CSV %.2f s), peak memory %.1f MB (limit 50)\n",
                rows, bookSeconds, oursSeconds, static_cast<double>(bookPeak) / 1024.0);
    // Debian's python3 with python3-openpyxl: rows and the last one's text.
    runTool(
        "/usr/bin/python3 -c \"import openpyxl,sys; b=openpyxl.load_workbook(sys.argv[1], "
        "read_only=True); n=0; last=None\nfor ws in b.worksheets:\n for r in "
        "ws.iter_rows(values_only=True): n+=1; last=r\nprint('openpyxl: sheets', "
        "len(b.worksheets), 'rows', n-len(b.worksheets), 'last', last[1], last[2]); "
        "assert n-len(b.worksheets)==int(sys.argv[2]) and last[2]=='您好，第0条 \\\"通知\\\"'\" '" +
        book + "' " + std::to_string(rows));

    {
        // Every waiting row (a quarter of the queue) belongs to one campaign.
        CADODatabase campaignDb;
        campaignDb.open(buildConnectionString(db, ""));
        campaignDb.execute("INSERT INTO Campaign (Name) VALUES ('bench')");
        campaignDb.execute("UPDATE SmsQueueData SET CampaignID = 1 WHERE DataType = 0");
        DataManager manager;
        SmsDataSerialize queue;
        queue.initialize(db, "");
        SmsInfoData row;
        RetryFilter filter;
        filter.now = 1'800'000'000;
        const double open = medianMs(21, [&] { queue.claimSmsData(1, "bench:1:1", row, filter); });
        filter.campaignsHeld = true;
        int taken = 0;
        const double quiet =
            medianMs(21, [&] { taken += queue.claimSmsData(1, "bench:1:1", row, filter); });
        std::printf("claim with %ld campaign rows waiting: %.3f ms; in quiet hours %.3f ms "
                    "(%d taken)\n",
                    rows / 4, open, quiet, taken);
    }

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
