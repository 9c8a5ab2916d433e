// Figures of the outgoing queue, printed side by side:
//   queue_bench claims [rows]      claims/s for 1, 8 and 32 claimers as threads
//                                  of one program and split over two programs,
//                                  each with a sync per claim beside group commit
//   queue_bench claims-engines [rows]
//                                  claims/s of 64 claimers from 4 programs on a
//                                  SQLite file beside the PostgreSQL server of
//                                  OSTREL_TEST_PG_URI (run it through
//                                  tools/pg-test-cluster run ...)
//   queue_bench dispatch [count]   "send to all" of count pre-stored numbers:
//                                  time and peak memory of the program against
//                                  one INSERT ... SELECT; DELETE in the sqlite3 tool
#include "GlobalEvn.h"
#include "facade/PrestoreDataOp.h"
#include "facade/SmsDataInfoOp.h"
#include "recstore/CADODatabase.h"
#include "recstore/ConnectionPool.h"
#include "recstore/DataManager.h"
#include "recstore/DataSerialize.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kMessage = "一条发给所有人的消息, a message to every pre-stored number";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::filesystem::path makeFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ostrel-queue-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

void fillQueue(const std::string& path, int rows) {
    std::vector<DataMag::PrestoreData> waiting(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        waiting[static_cast<std::size_t>(i)].Mobile = std::to_string(13900000000LL + i);
    SmsDataInfoOp(path, "").addPrestoreSmsDatas(waiting, "benchmark message");
}

std::atomic<int> busy{0};

// How the claims are committed: grouped with those of the other threads (as
// the program does), or each in a transaction of its own with its own sync
// (as before group commit; the claim runs inside the transaction the
// benchmark opens on the thread's connection).
enum class Commit { Grouped, Single };

int claimOnce(SmsDataInfoOp& queue, const std::string& path, DataMag::SmsInfoData& row, int port,
              Commit commit) {
    if (commit == Commit::Grouped)
        return queue.claimSmsData(row, port);
    const auto db = DataMag::ConnectionPool::borrow(DataMag::buildConnectionString(path, ""));
    db->beginTransaction();
    int claimed = 0;
    try {
        claimed = queue.claimSmsData(row, port);
    } catch (...) {
        db->rollbackTransaction();
        throw;
    }
    db->commitTransaction();
    return claimed;
}

int claimWithThreads(const std::string& path, int threads, int firstPort,
                     Commit commit = Commit::Grouped) {
    SmsDataInfoOp queue(path, "");
    std::atomic<int> claimed{0};
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                DataMag::SmsInfoData row;
                for (;;) {
                    try {
                        if (claimOnce(queue, path, row, firstPort + t, commit) != 1)
                            break;
                        ++claimed;
                    } catch (const std::exception&) {
                        ++busy; // the busy time-out ran out: try again, as a port would
                    }
                }
            });
        }
    }
    return claimed.load();
}

void benchClaims(int rows) {
    const std::filesystem::path dir = makeFolder();
    GlobalEvn env;
    DataMag::DataManager manager;               // the store factory the facades open stores with
    const char* only = std::getenv("CLAIMERS"); // one size only, when set
    for (int claimers : {1, 8, 32}) {
        if (only != nullptr && std::atoi(only) != claimers)
            continue;
        for (bool twoPrograms : {false, true}) {
            // Side by side on one machine load: a sync per claim, then grouped.
            for (Commit commit : {Commit::Single, Commit::Grouped}) {
                const std::string path =
                    (dir / ("claims-" + std::to_string(claimers) + (twoPrograms ? "p" : "t") +
                            (commit == Commit::Single ? "s" : "g") + ".db"))
                        .string();
                DataMag::ensureDatabase(path);
                fillQueue(path, rows);
                int claimed = 0;
                const auto start = Clock::now();
                if (!twoPrograms) {
                    claimed = claimWithThreads(path, claimers, 1, commit);
                } else {
                    int channel[2];
                    if (::pipe(channel) != 0)
                        return;
                    const pid_t child = ::fork();
                    if (child == 0) {
                        ::close(channel[0]);
                        const int theirs =
                            claimWithThreads(path, std::max(claimers / 2, 1), 101, commit);
                        const ssize_t written = ::write(channel[1], &theirs, sizeof theirs);
                        ::_exit(written == sizeof theirs ? 0 : 1);
                    }
                    ::close(channel[1]);
                    claimed =
                        claimWithThreads(path, std::max(claimers - claimers / 2, 1), 1, commit);
                    int theirs = 0;
                    if (::read(channel[0], &theirs, sizeof theirs) == sizeof theirs)
                        claimed += theirs;
                    ::close(channel[0]);
                    ::waitpid(child, nullptr, 0);
                }
                const double seconds = secondsSince(start);
                std::printf("claims: %5d rows, %2d claimers in %s, %s: %6.2f s, %7.0f claims/s, "
                            "%d claimed (%d double), %d busy time-outs\n",
                            rows, claimers, twoPrograms ? "2 programs" : "1 program ",
                            commit == Commit::Single ? "a sync per claim" : "group commit    ",
                            seconds, claimed / seconds, claimed, claimed - rows, busy.exchange(0));
                std::fflush(stdout);
            }
        }
    }
    std::filesystem::remove_all(dir);
}

// Claims of processes x threads claimers, each process forked with a
// connection of its own per thread.
void claimAcrossPrograms(const std::string& shown, const std::string& name, int rows, int processes,
                         int threads) {
    DataMag::ensureDatabase(name);
    fillQueue(name, rows);
    DataMag::ConnectionPool::closeThreadConnections();
    const auto start = Clock::now();
    std::vector<std::pair<pid_t, int>> children;
    for (int p = 0; p < processes; ++p) {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            const int mine = claimWithThreads(name, threads, 1 + p * threads);
            const ssize_t written = ::write(channel[1], &mine, sizeof mine);
            ::_exit(written == sizeof mine ? 0 : 1);
        }
        ::close(channel[1]);
        children.emplace_back(child, channel[0]);
    }
    int claimed = 0;
    for (const auto& [child, channel] : children) {
        int theirs = 0;
        if (::read(channel, &theirs, sizeof theirs) == sizeof theirs)
            claimed += theirs;
        ::close(channel);
        ::waitpid(child, nullptr, 0);
    }
    const double seconds = secondsSince(start);
    std::printf("claims: %6d rows, %d programs x %d claimers on %-10s: %6.2f s, %7.0f claims/s, "
                "%d claimed (%d double)\n",
                rows, processes, threads, shown.c_str(), seconds, claimed / seconds, claimed,
                claimed - rows);
    std::fflush(stdout);
}

void benchClaimEngines(int rows) {
    const char* server = std::getenv("OSTREL_TEST_PG_URI");
    if (server == nullptr || *server == '\0') {
        std::fprintf(stderr, "queue_bench: OSTREL_TEST_PG_URI names no server; run it as\n"
                             "  tools/pg-test-cluster run queue_bench claims-engines\n");
        std::exit(1);
    }
    const std::filesystem::path dir = makeFolder();
    GlobalEvn env;
    DataMag::DataManager manager;
    claimAcrossPrograms("SQLite", (dir / "claims.db").string(), rows, 4, 16);
    {
        DataMag::CADODatabase admin;
        admin.open(DataMag::buildConnectionString(server, ""));
        admin.execute("DROP SCHEMA IF EXISTS claimbench CASCADE");
        admin.execute("CREATE SCHEMA claimbench");
    }
    const std::string uri = std::string(server) +
                            (std::strchr(server, '?') != nullptr ? "&" : "?") +
                            "options=-csearch_path%3Dclaimbench";
    claimAcrossPrograms("PostgreSQL", uri, rows, 4, 16);
    std::filesystem::remove_all(dir);
}

struct ChildRun {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

ChildRun runChild(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    ChildRun run;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    rusage usage{};
    ::wait4(pid, &run.status, 0, &usage);
    run.seconds = secondsSince(start);
    run.peakKiB = usage.ru_maxrss;
    return run;
}

void prepareDispatch(const std::string& path, int count) {
    DataMag::ensureDatabase(path);
    GlobalEvn env;
    DataMag::DataManager manager;
    PrestoreDataOp prestore(path, "");
    std::vector<std::string> numbers;
    numbers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        numbers.push_back(std::to_string(13800000000LL + i));
    prestore.addPrestoreDatas(numbers);
}

int dispatchChild(const std::string& path) {
    GlobalEvn env;
    DataMag::DataManager manager;
    SmsDataInfoOp queue(path, "");
    PrestoreDataOp prestore(path, "");
    return prestore.sendPrestoreData({}, kMessage) == 1 && prestore.getPrestoreDataCount() == 0 ? 0
                                                                                                : 1;
}

void benchDispatch(const char* self, int count) {
    const std::filesystem::path dir = makeFolder();
    const std::string ours = (dir / "ours.db").string();
    const std::string tool = (dir / "tool.db").string();
    // Filled by children, so this program stays small: a spawned child's
    // peak memory starts from its parent's.
    for (const std::string& path : {ours, tool})
        runChild({self, "dispatch-fill", path, std::to_string(count)});

    const ChildRun program = runChild({self, "dispatch-child", ours});
    const std::string sql =
        std::string("BEGIN IMMEDIATE; INSERT INTO SmsQueueData (USERID, Mobile, "
                    "Message, DataType, ComPort, SendCount) SELECT 'Admin', "
                    "Mobile, '") +
        kMessage +
        "', 0, 0, 0 FROM PreStoreData ORDER BY ID; DELETE FROM PreStoreData; "
        "COMMIT;";
    const ChildRun sqlite = runChild({"sqlite3", tool, sql});
    std::printf("send to all: %d numbers: program %.2f s (exit %d, peak RSS %.1f MiB), "
                "sqlite3 tool %.2f s (exit %d, peak RSS %.1f MiB): %.2fx the tool\n",
                count, program.seconds, WEXITSTATUS(program.status), program.peakKiB / 1024.0,
                sqlite.seconds, WEXITSTATUS(sqlite.status), sqlite.peakKiB / 1024.0,
                program.seconds / sqlite.seconds);
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "claims") {
        benchClaims(argc > 2 ? std::atoi(argv[2]) : 4000);
    } else if (mode == "claims-engines") {
        benchClaimEngines(argc > 2 ? std::atoi(argv[2]) : 20000);
    } else if (mode == "dispatch") {
        benchDispatch(argv[0], argc > 2 ? std::atoi(argv[2]) : 1000000);
    } else if (mode == "dispatch-fill" && argc > 3) {
        prepareDispatch(argv[2], std::atoi(argv[3]));
    } else if (mode == "dispatch-child" && argc > 2) {
        return dispatchChild(argv[2]);
    } else {
        std::fprintf(
            stderr,
            "usage: queue_bench claims [rows] | claims-engines [rows] | dispatch [count]\n");
        return 2;
    }
    return 0;
}
