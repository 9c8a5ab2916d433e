// Status reports matched per second against a table of sent parts
// (default 1,000,000), side by side with the same lookups on a copy of the
// table without the matching index, which has to scan.
// Usage: bench_delivery [sent parts] [reports]

#include "recstore/DataManager.h"
#include "recstore/DeliveryStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
        std::exit(1);
    }
}

// Parts of count messages over 8 ports, references counting 0..255 per
// port, numbers 13900000000 + i, five parts a second up to now (so a
// million fall within the matching window).
void fill(const std::string& path, long long count, long long now) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "BEGIN");
    exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(count) +
                 ") INSERT INTO SmsQueueData (ID, Mobile, Message, DataType, Delivery) "
                 "SELECT i, CAST(13900000000 + i AS TEXT), 'x', 3, 0 FROM n");
    exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(count) +
                 ") INSERT INTO SentPart (QueueID, PartNumber, PartCount, Port, Reference, "
                 "Mobile, SentTime) SELECT i, 1, 1, 1 + i % 8, (i / 8) % 256, "
                 "CAST(13900000000 + i AS TEXT), " +
                 std::to_string(now) + " - (" + std::to_string(count) + " - i) / 5 FROM n");
    exec(db, "COMMIT");
    sqlite3_close(db);
}

double reportsPerSecond(const std::string& path, long long parts, int reports, long long now) {
    DataMag::DeliveryStore store;
    store.initialize(path, "");
    std::mt19937_64 random(7);
    std::uniform_int_distribution<long long> pick(1, parts);
    int matched = 0;
    const auto start = Clock::now();
    for (int r = 0; r < reports; ++r) {
        const long long i = pick(random);
        const auto change = store.applyReport(
            static_cast<int>(1 + i % 8), static_cast<int>((i / 8) % 256),
            std::to_string(13900000000LL + i), 0x00, now - DataMag::kDeliveryWindowSeconds);
        if (change && change->queueId == i)
            ++matched;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (matched != reports)
        std::fprintf(stderr, "only %d of %d reports matched their part\n", matched, reports);
    return reports / seconds;
}

// The lookup of applyReport alone (the same query), without its writes and
// their commit, which on this machine cost a flush to disk each.
double lookupsPerSecond(const std::string& path, long long parts, int lookups, long long now) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT ID, QueueID, Status FROM SentPart WHERE Port = ? AND Reference = ? "
                       "AND Mobile = ? AND SentTime >= ? ORDER BY SentTime DESC, ID DESC LIMIT 1",
                       -1, &st, nullptr);
    std::mt19937_64 random(11);
    std::uniform_int_distribution<long long> pick(1, parts);
    int found = 0;
    const auto start = Clock::now();
    for (int r = 0; r < lookups; ++r) {
        const long long i = pick(random);
        const std::string mobile = std::to_string(13900000000LL + i);
        sqlite3_bind_int(st, 1, static_cast<int>(1 + i % 8));
        sqlite3_bind_int(st, 2, static_cast<int>((i / 8) % 256));
        sqlite3_bind_text(st, 3, mobile.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 4, now - DataMag::kDeliveryWindowSeconds);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 1) == i)
            ++found;
        sqlite3_reset(st);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (found != lookups)
        std::fprintf(stderr, "only %d of %d lookups found their part\n", found, lookups);
    return lookups / seconds;
}

} // namespace

int main(int argc, char** argv) {
    const long long parts = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int reports = argc > 2 ? std::atoi(argv[2]) : 5000;
    std::string pattern = (fs::temp_directory_path() / "bench-delivery-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path dir = pattern;
    const std::string path = (dir / "OstrelData.db").string();
    const long long now = static_cast<long long>(std::time(nullptr));

    DataMag::ensureDatabase(path);
    fill(path, parts, now);
    const double indexedLookups = lookupsPerSecond(path, parts, reports * 10, now);
    const double indexed = reportsPerSecond(path, parts, reports, now);

    // The same table without the matching index: each lookup scans.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "DROP INDEX SentPart_Match");
    sqlite3_close(db);
    const int scanReports = std::max(5, reports / 2000);
    const double scannedLookups = lookupsPerSecond(path, parts, scanReports, now);
    const double scanned = reportsPerSecond(path, parts, scanReports, now);

    std::printf("%lld sent parts, lookup only: %10.0f/s with the index, %8.1f/s scanning (%.0fx)\n",
                parts, indexedLookups, scannedLookups, indexedLookups / scannedLookups);
    std::printf("%lld sent parts, whole report (match, part and message updated, committed): "
                "%8.0f/s with the index (%d reports), %8.1f/s scanning (%d reports)\n",
                parts, indexed, reports, scanned, scanReports);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
