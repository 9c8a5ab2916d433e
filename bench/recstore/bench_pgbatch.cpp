// Figures for the batches on PostgreSQL on a Release build, side by side with
// psql on the same tables of the same server:
//   1. import: addPrestoreDatas of 1,000,000 numbers against psql's \copy of
//      the same numbers into PreStoreData;
//   2. dispatch ("发送全部"): dispatchToQueue of every number against psql
//      running INSERT ... SELECT; DELETE in one transaction (target <= 1.5x);
//      and the dispatch of chosen numbers ("发送所选", all of them chosen);
//   3. the number-part count over 1,000,000 queued messages with the trigram
//      index (target <= 50 ms).
// Runs on the server named by OSTREL_TEST_PG_URI; tools/pg-test-cluster makes
// a throwaway one:
//   tools/pg-test-cluster run build-rel/bench/recstore/bench_pgbatch [row count]

#include "BenchTiming.h"
#include "recstore/DataManager.h"
#include "recstore/PrestoreDataSerialize.h"
#include "recstore/RecordFilter.h"
#include "recstore/SmsDataSerialize.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace DataMag;

using namespace BenchTiming;

namespace {

// psql with the URI in the environment, not on the command line.
int psql(const std::string& args) {
    const std::string command = "psql -X -q -v ON_ERROR_STOP=1 -d \"$OSTREL_TEST_PG_URI\" " + args;
    const int rc = std::system(command.c_str());
    if (rc != 0) {
        std::fprintf(stderr, "psql failed (%d): %s\n", rc, args.c_str());
        std::exit(1);
    }
    return rc;
}

void sql(const std::string& statement) {
    psql("-c '" + statement + "' >/dev/null");
}

void vacuum() {
    sql("VACUUM ANALYZE \"PreStoreData\"");
    sql("VACUUM ANALYZE \"SmsQueueData\"");
}

const char* const kPsqlDispatch =
    "BEGIN; INSERT INTO \"SmsQueueData\" (\"USERID\", \"Mobile\", \"Message\", \"DataType\", "
    "\"ComPort\", \"SendCount\") SELECT $$Admin$$, \"Mobile\", $$bench message$$, 0, 0, 0 FROM "
    "\"PreStoreData\" ORDER BY \"ID\"; DELETE FROM \"PreStoreData\"; COMMIT;";

} // namespace

int main(int argc, char** argv) {
    const int rowCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const char* uriText = std::getenv("OSTREL_TEST_PG_URI");
    if (uriText == nullptr || *uriText == '\0') {
        std::fprintf(stderr,
                     "OSTREL_TEST_PG_URI is not set: run under tools/pg-test-cluster run\n");
        return 1;
    }
    const std::string uri = uriText;
    ensureDatabase(uri);
    sql("TRUNCATE \"PreStoreData\", \"SmsQueueData\"");

    std::vector<PrestoreData> rows(static_cast<std::size_t>(rowCount));
    for (int i = 0; i < rowCount; ++i)
        rows[static_cast<std::size_t>(i)].Mobile = std::to_string(13800000000LL + i);
    std::string pattern = (fs::temp_directory_path() / "bench-pgbatch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path folder = pattern;
    const fs::path csv = folder / "numbers.txt";
    {
        std::ofstream out(csv);
        for (const auto& row : rows)
            out << row.Mobile << '\n';
    }

    PrestoreDataSerialize numbers;
    numbers.initialize(uri, "");
    std::printf("PostgreSQL, %d numbers (one run each, the tables emptied between runs)\n",
                rowCount);

    // 1. Import.
    const double oursImport = secondsOf([&] { numbers.addPrestoreDatas(rows); });
    const int imported = numbers.getPrestoreDataCount();
    sql("TRUNCATE \"PreStoreData\"");
    const double psqlImport = secondsOf([&] {
        psql("-c \"\\copy \\\"PreStoreData\\\" (\\\"Mobile\\\") FROM '" + csv.string() + "'\"");
    });
    std::printf("import:   addPrestoreDatas %7.3f s (%d rows), psql \\copy %7.3f s, ratio %5.2fx\n",
                oursImport, imported, psqlImport, oursImport / psqlImport);

    // 2. Dispatch of every number: the pre-store holds the psql import now.
    vacuum();
    const double psqlDispatch = secondsOf([&] { psql(std::string("-c '") + kPsqlDispatch + "'"); });
    sql("TRUNCATE \"SmsQueueData\"");
    numbers.addPrestoreDatas(rows);
    vacuum();
    int queued = 0;
    const double oursDispatch =
        secondsOf([&] { queued = numbers.dispatchToQueue({}, "bench message", "Admin"); });
    std::printf("dispatch all:      ours %7.3f s (%d queued), psql INSERT ... SELECT; DELETE "
                "%7.3f s, ratio %5.2fx (target <= 1.5x)\n",
                oursDispatch, queued, psqlDispatch, oursDispatch / psqlDispatch);

    // Dispatch of chosen numbers: every ID chosen, as "select all" does.
    sql("TRUNCATE \"SmsQueueData\"");
    numbers.addPrestoreDatas(rows);
    vacuum();
    std::vector<PrestoreData> stored;
    numbers.getPrestoreData("", stored);
    std::vector<int> ids;
    ids.reserve(stored.size());
    for (const auto& row : stored)
        ids.push_back(row.ID);
    const double oursChosen =
        secondsOf([&] { queued = numbers.dispatchToQueue(ids, "bench message", "Admin"); });
    std::printf("dispatch chosen:   ours %7.3f s (%d IDs chosen, %d queued), ratio to psql's "
                "dispatch of all %5.2fx\n",
                oursChosen, static_cast<int>(ids.size()), queued, oursChosen / psqlDispatch);

    // 3. Number-part count over the queue (the index is kept by the server).
    vacuum();
    {
        SmsDataSerialize queue;
        queue.initialize(uri, "");
        for (const char* part : {"8000123", "0012345", "99999", "13"}) {
            RecordFilter filter;
            filter.number = part;
            const SqlCondition condition = buildFilterCondition(filter, kQueueFilterColumns);
            int count = 0;
            // A server's counts are never remembered: each call counts.
            const double countMs = medianMs(5, [&] { count = queue.getSmsDataCount(condition); });
            std::vector<SmsInfoData> page;
            const double pageMs = medianMs(5, [&] {
                page.clear();
                queue.getSmsData(condition, 180, 0, page);
            });
            std::printf("number part %-8s count %7d: count %7.1f ms, first "
                        "page %7.1f ms (target 50)\n",
                        part, count, countMs, pageMs);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
