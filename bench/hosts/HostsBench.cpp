// Messages per second of ostrel-smsd hosts sharing one queue, on simulated
// modems that answer at once, at the shortest pace (one message per
// millisecond a port), printed side by side:
//   - 3 hosts x 16 ports on one PostgreSQL database (the figure asked for),
//   - 1 host x 16 ports on the same server (what one host reaches alone),
//   - 1 program x 48 ports on an SQLite file (the same modems, one machine).
// Time runs from the start of the programs until no message waits or is in
// flight, so it includes their start-up.
//
//     tools/pg-test-cluster run hosts_bench [messages] [ports-per-host]
//                                           (defaults 20000 and 16)

#include "GlobalEvn.h"
#include "facade/ComportOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SystemSettingOp.h"
#include "modemsim/ModemSimulator.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"
#include "recstore/ConnectionPool.h"
#include "recstore/DataManager.h"
#include "recstore/DataSerialize.h"
#include "recstore/SqlDialect.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int count(const std::string& database, const std::string& where) {
    DataMag::CADODatabase db;
    db.open(DataMag::buildConnectionString(database, ""));
    DataMag::CADORecordset rs(db);
    rs.open("SELECT count(*) AS n FROM SmsQueueData WHERE " + where);
    rs.moveFirst();
    int n = -1;
    rs.getLong("n", n);
    return n;
}

pid_t startDaemon(const std::string& database, const std::string& host,
                  const std::filesystem::path& dir) {
    const std::string output = (dir / ("host-" + host + ".txt")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<std::string> args = {OSTREL_SMSD_PATH, "--db", database, "--host", host};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, OSTREL_SMSD_PATH, &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("ostrel-smsd");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One run: the database made anew, hosts x ports simulated modems, the
// messages queued, one program per host started (only the first on a file,
// where one program runs every port) and timed until the queue is empty.
void runCase(const char* shown, const std::string& database, int hosts, int portsPerHost,
             int messages, const std::filesystem::path& dir) {
    const int programs = DataMag::SqlDialect::isServerName(database) ? hosts : 1;
    DataMag::ensureDatabase(database);
    GlobalEvn env;
    env.configure("", database);
    DataMag::DataManager manager;
    SystemSettingOp settings(database, "");
    ComportOp ports(database, "");
    SmsDataInfoOp queue(database, "");
    std::vector<std::unique_ptr<ModemSim::ModemSimulator>> modems;
    for (int h = 0; h < hosts; ++h) {
        for (int p = 0; p < portsPerHost; ++p) {
            const int port = h * portsPerHost + p + 1;
            modems.push_back(std::make_unique<ModemSim::ModemSimulator>());
            DataMag::ComPortData row;
            row.Index = port;
            ports.saveComport(row);
            ports.updateComport(port, 3600000, "", "", "115200");
            settings.setItemValue("Comport" + std::to_string(port) + "Device",
                                  modems.back()->devicePath());
        }
        DataMag::CADODatabase db;
        db.open(DataMag::buildConnectionString(database, ""));
        db.execute("UPDATE ComPort SET Host = ? WHERE \"Index\" > ? AND \"Index\" <= ?",
                   {"h" + std::to_string(h), std::int64_t{h * portsPerHost},
                    std::int64_t{(h + 1) * portsPerHost}});
    }
    std::vector<std::string> numbers;
    for (int i = 0; i < messages; ++i)
        numbers.push_back(std::to_string(13600000000LL + i));
    queue.addComportSmsDatas(numbers, "hosts benchmark", 0);

    const auto start = Clock::now();
    std::vector<pid_t> daemons;
    for (int h = 0; h < programs; ++h)
        daemons.push_back(startDaemon(database, "h" + std::to_string(h), dir));
    while (count(database, "DataType = 0 OR ClaimPort IS NOT NULL") > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const pid_t pid : daemons) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    std::size_t accepted = 0;
    for (const auto& modem : modems)
        accepted += modem->acceptedPdus().size();
    std::printf("%-44s %6d messages, %3zu accepted twice or more: %6.2f s, %7.0f messages/s\n",
                shown, messages, accepted - static_cast<std::size_t>(messages), seconds,
                messages / seconds);
    std::fflush(stdout);
    DataMag::ConnectionPool::closeThreadConnections();
}

std::string schemaUri(const std::string& server, const std::string& schema) {
    DataMag::CADODatabase admin;
    admin.open(DataMag::buildConnectionString(server, ""));
    admin.execute("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
    admin.execute("CREATE SCHEMA " + schema);
    return server + (server.find('?') != std::string::npos ? "&" : "?") +
           "options=-csearch_path%3D" + schema;
}

} // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int portsPerHost = argc > 2 ? std::atoi(argv[2]) : 16;
    const char* server = std::getenv("OSTREL_TEST_PG_URI");
    if (server == nullptr || *server == '\0') {
        std::fprintf(stderr, "hosts_bench: OSTREL_TEST_PG_URI names no server; run it as\n"
                             "  tools/pg-test-cluster run hosts_bench\n");
        return 1;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ostrel-hosts-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    char shown[80];
    std::snprintf(shown, sizeof shown, "PostgreSQL, 3 hosts x %d ports:", portsPerHost);
    runCase(shown, schemaUri(server, "hostbench3"), 3, portsPerHost, messages, dir);
    std::snprintf(shown, sizeof shown, "PostgreSQL, 1 host x %d ports:", portsPerHost);
    runCase(shown, schemaUri(server, "hostbench1"), 1, portsPerHost, messages, dir);
    std::snprintf(shown, sizeof shown, "SQLite file, 1 program x %d ports:", 3 * portsPerHost);
    const std::filesystem::path file = dir / "OstrelData.db";
    runCase(shown, file.string(), 3, portsPerHost, messages, dir);
    std::filesystem::remove_all(dir);
    return 0;
}
