// Figures for the data library on a Release build:
//   1. addPrestoreDatas of 1,000,000 numbers against the sqlite3 tool's .import
//      of the same numbers into PreStoreData, and into a one-column table;
//   2. the first, a middle and the last page of 1,000,000 pre-stored numbers
//      (page size 188) and of 1,000,000 waiting messages (page size 180), and
//      a claim on that queue; a typed jump to a page (nothing cached, from
//      the nearer end) and the next page from the one shown (from its key);
//   3. one outcome-sized write transaction with synchronous=FULL beside NORMAL.
// Usage: bench_recstore [row count]

#include "BenchTiming.h"
#include "recstore/ConnectionPool.h"
#include "recstore/DataManager.h"
#include "recstore/PrestoreDataSerialize.h"
#include "recstore/SmsDataSerialize.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace BenchTiming;

namespace {

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "bench-recstore-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

int runTool(const std::string& command) {
    const int rc = std::system(command.c_str());
    if (rc != 0)
        std::fprintf(stderr, "command failed (%d): %s\n", rc, command.c_str());
    return rc;
}

void benchImport(const fs::path& folder, const std::vector<DataMag::PrestoreData>& rows,
                 const std::string& ours) {
    const fs::path csv = folder / "numbers.csv";
    const fs::path keyed = folder / "keyed.csv";
    {
        std::ofstream out(csv);
        std::ofstream withKey(keyed);
        std::size_t id = 0;
        for (const auto& row : rows) {
            out << row.Mobile << '\n';
            withKey << ++id << ',' << row.Mobile << '\n';
        }
    }

    DataMag::PrestoreDataSerialize store;
    store.initialize(ours, "");
    const double oursSeconds = secondsOf([&] { store.addPrestoreDatas(rows); });
    std::printf("addPrestoreDatas, %zu numbers:          %8.3f s (%d rows)\n", rows.size(),
                oursSeconds, store.getPrestoreDataCount());

    if (runTool("command -v sqlite3 >/dev/null") != 0) {
        std::printf("sqlite3 tool not found: no comparison\n");
        return;
    }
    // The tool fills every column of a table from the CSV: into PreStoreData
    // itself (same schema, AUTOINCREMENT key) it reads the numbers with their
    // IDs; the one-column table without a key is the strict lower bound.
    const fs::path same = folder / "same.db";
    const fs::path plain = folder / "plain.db";
    runTool("sqlite3 '" + same.string() +
            "' \"PRAGMA journal_mode=WAL; CREATE TABLE PreStoreData (ID INTEGER PRIMARY KEY "
            "AUTOINCREMENT, Mobile TEXT);\" >/dev/null");
    runTool("sqlite3 '" + plain.string() +
            "' \"PRAGMA journal_mode=WAL; CREATE TABLE Numbers (Mobile TEXT);\" >/dev/null");
    const double sameSeconds = secondsOf([&] {
        runTool("sqlite3 -csv '" + same.string() + "' \".import '" + keyed.string() +
                "' PreStoreData\"");
    });
    const double plainSeconds = secondsOf([&] {
        runTool("sqlite3 -csv '" + plain.string() + "' \".import '" + csv.string() + "' Numbers\"");
    });
    std::printf("sqlite3 .import into PreStoreData (ID,number): %8.3f s\n", sameSeconds);
    std::printf("sqlite3 .import into a one-column table:      %8.3f s\n", plainSeconds);
    std::printf("ratio to .import into PreStoreData:           %8.2fx (target <= 1.5x)\n",
                oursSeconds / sameSeconds);
    std::printf("ratio to .import into a one-column table:     %8.2fx\n",
                oursSeconds / plainSeconds);
}

// A typed jump with nothing known on the connection (it is reopened first,
// which the figure includes), and the next page after one that was shown.
template <typename Store, typename Record, typename Read, typename Count>
void benchJumps(const std::string& db, const std::string& condition, int pageSize, int lastPage,
                Read read, Count count) {
    for (int page : {lastPage / 2, lastPage}) {
        const double jump = medianMs(21, [&] {
            DataMag::ConnectionPool::closeThreadConnections();
            Store store;
            store.initialize(db, "");
            std::vector<Record> rows;
            read(store, condition, pageSize, page, rows);
        });
        // As the list page does it: the count (for the page list) first.
        const double counted = medianOfMeasured(21, [&] {
            DataMag::ConnectionPool::closeThreadConnections();
            Store store;
            store.initialize(db, "");
            count(store, condition);
            std::vector<Record> rows;
            const auto start = std::chrono::steady_clock::now();
            read(store, condition, pageSize, page, rows);
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        });
        Store store;
        store.initialize(db, "");
        const double next = medianOfMeasured(21, [&] {
            std::vector<Record> rows;
            read(store, condition, pageSize, page - 1, rows);
            rows.clear();
            const auto start = std::chrono::steady_clock::now();
            read(store, condition, pageSize, page, rows);
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        });
        std::printf("  page %5d: typed jump %8.3f ms (reopen and count included), %8.3f ms with "
                    "the count known; next from shown %8.3f ms\n",
                    page, jump, counted, next);
    }
}

void benchPrestorePages(const std::string& db, int rowCount) {
    constexpr int kPageSize = 188;
    const int lastPage = (rowCount + kPageSize - 1) / kPageSize - 1;
    std::printf("\nPreStoreData, %d rows, page size %d (median of 21 runs):\n", rowCount,
                kPageSize);
    for (int page : {0, lastPage / 2, lastPage}) {
        std::size_t got = 0;
        // As a facade call runs it: a fresh store, one page, release.
        const double withOpen = medianMs(21, [&] {
            DataMag::PrestoreDataSerialize store;
            store.initialize(db, "");
            std::vector<DataMag::PrestoreData> rows;
            store.getPrestoreData("", kPageSize, page, rows);
            got = rows.size();
        });
        DataMag::PrestoreDataSerialize store;
        store.initialize(db, "");
        const double queryOnly = medianMs(21, [&] {
            std::vector<DataMag::PrestoreData> rows;
            store.getPrestoreData("", kPageSize, page, rows);
        });
        std::printf("  page %5d: %3zu rows  %8.3f ms query  %8.3f ms with connection open\n", page,
                    got, queryOnly, withOpen);
    }
    benchJumps<DataMag::PrestoreDataSerialize, DataMag::PrestoreData>(
        db, "", kPageSize, lastPage,
        [](DataMag::PrestoreDataSerialize& store, const std::string& condition, int size, int page,
           std::vector<DataMag::PrestoreData>& rows) {
            store.getPrestoreData(condition, size, page, rows);
        },
        [](DataMag::PrestoreDataSerialize& store, const std::string&) {
            store.getPrestoreDataCount();
        });
}

void benchQueue(const std::string& db, int rowCount) {
    constexpr int kPageSize = 180;
    DataMag::SmsDataSerialize store;
    store.initialize(db, "");
    std::vector<DataMag::SmsInfoData> rows(static_cast<std::size_t>(rowCount));
    for (int i = 0; i < rowCount; ++i) {
        auto& row = rows[static_cast<std::size_t>(i)];
        row.USERID = "Admin";
        row.Mobile = std::to_string(13800000000LL + i);
        row.Message = "benchmark message";
        row.ComPort = i % 10 == 0 ? 3 : 0; // a tenth bound to port 3
    }
    const double insert = secondsOf([&] { store.addSmsDatas(rows); });
    std::printf("\nSmsQueueData: addSmsDatas of %d rows: %.3f s\n", rowCount, insert);
    const int lastPage = (rowCount + kPageSize - 1) / kPageSize - 1;
    std::printf("SmsQueueData, %d waiting rows, page size %d (median of 21 runs):\n", rowCount,
                kPageSize);
    for (int page : {0, lastPage / 2, lastPage}) {
        std::size_t got = 0;
        const double ms = medianMs(21, [&] {
            std::vector<DataMag::SmsInfoData> pageRows;
            store.getSmsData("DataType=0", kPageSize, page, pageRows);
            got = pageRows.size();
        });
        std::printf("  page %5d: %3zu rows  %8.3f ms\n", page, got, ms);
    }
    const double count = medianMs(21, [&] { store.getSmsDataCount("DataType=0"); });
    std::printf("  count of waiting rows:   %8.3f ms (kept while the database is unchanged)\n",
                count);
    benchJumps<DataMag::SmsDataSerialize, DataMag::SmsInfoData>(
        db, "DataType=0", kPageSize, lastPage,
        [](DataMag::SmsDataSerialize& paged, const std::string& condition, int size, int page,
           std::vector<DataMag::SmsInfoData>& pageRows) {
            paged.getSmsData(condition, size, page, pageRows);
        },
        [](DataMag::SmsDataSerialize& paged, const std::string& condition) {
            paged.getSmsDataCount(condition);
        });
    DataMag::SmsInfoData claimed;
    const double claim = medianMs(21, [&] { store.getOneSmsData(0, 5, claimed); });
    std::printf("  claim candidate port 5:  %8.3f ms (ID %d)\n", claim, claimed.ID);
}

// One row updated per transaction, as a message's outcome is written, on a
// WAL database: synchronous=FULL syncs the log at every commit, NORMAL only
// at checkpoints (a power cut may then lose the last commits).
void benchSynchronous(const std::filesystem::path& folder) {
    const std::string path = (folder / "sync.db").string();
    DataMag::ensureDatabase(path);
    {
        DataMag::SmsDataSerialize store;
        store.initialize(path, "");
        std::vector<DataMag::SmsInfoData> rows(1000);
        for (auto& row : rows)
            row.Mobile = "13800000000";
        store.addSmsDatas(rows);
    }
    std::printf("\nOutcome write (one UPDATE per transaction, WAL), 1000 commits:\n");
    for (const char* level : {"FULL", "NORMAL"}) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, (std::string("PRAGMA synchronous=") + level).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "UPDATE SmsQueueData SET DataType = 3, SendCount = SendCount + 1, "
                           "SendTime = datetime('now') WHERE ID = ?",
                           -1, &stmt, nullptr);
        const auto start = std::chrono::steady_clock::now();
        for (int id = 1; id <= 1000; ++id) {
            sqlite3_bind_int(stmt, 1, id);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        std::printf("  synchronous=%-6s %8.3f ms per commit, %7.0f commits/s\n", level,
                    1000.0 * seconds / 1000, 1000 / seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int rowCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    BenchFolder folder;
    DataMag::DataManager manager;
    const std::string db = (folder.path() / "OstrelData.db").string();
    DataMag::ensureDatabase(db);

    std::vector<DataMag::PrestoreData> rows(static_cast<std::size_t>(rowCount));
    for (int i = 0; i < rowCount; ++i)
        rows[static_cast<std::size_t>(i)].Mobile = std::to_string(13800000000LL + i);

    benchImport(folder.path(), rows, db);
    benchPrestorePages(db, rowCount);
    benchQueue(db, rowCount);
    benchSynchronous(folder.path());
    return 0;
}
