// ostrel-smsd beside gammu-smsd (Debian's), each driving the same kind of
// simulated modem with a real modem's timing (0.3 s per answer, 2 s per
// submitted PDU, echo on as after power-up), on 1 and 4 ports, in one run.
// The limit is the AT dialogue's least time per message and port: the prompt
// of AT+CMGS plus the submit. Both are timed from the moment every port has
// sent its first message (start-up and initialisation are not part of the
// rate) until all messages are sent.
//
//     gammu_bench [messages-per-port]   (default 10)

#include "GlobalEvn.h"
#include "facade/ComportOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SystemSettingOp.h"
#include "modemsim/ModemSimulator.h"
#include "recstore/DataManager.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// posix_spawnp takes the environment as an argument; passing this one hands the child the bench's
// own, PATH included.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kAnswerMs = 300;
constexpr int kSubmitMs = 2000;

// A child process, ended with SIGTERM and reaped when this goes.
class Child {
public:
    // The argument pointers refer to the strings in args, which need to last only until the spawn
    // call returns. A program name without a slash is looked up on PATH, while a path such as that
    // of ostrel-smsd is used as given.
    Child(const std::vector<std::string>& args, const fs::path& output) {
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // File actions run in the order they are added. Standard output must be opened on the log
        // first; only then does duplicating it send standard error to the same file.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", argv[0]);
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    // Waiting after the signal means that the process has ended when the destructor returns. An
    // owner that declares its Child after the folder and the modems therefore keeps both in place
    // for as long as the daemon runs.
    ~Child() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // A copy would signal and reap the same process a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

private:
    // The destructor must not see -1, since kill would then signal every process it may reach. A
    // failed spawn leaves the program inside the constructor, so it does not get that far.
    pid_t pid_ = -1;
};

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "gammu-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::exit(1);
        path_ = pattern;
    }
    ~Folder() {
        // The overload with an error code reports a failed removal without throwing, as an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::unique_ptr<ModemSim::ModemSimulator>> modems(int count) {
    std::vector<std::unique_ptr<ModemSim::ModemSimulator>> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::make_unique<ModemSim::ModemSimulator>());
        out.back()->setEcho(true);
        // The general delay covers the answers at large, and the second call gives the answer to a
        // PDU its own, longer one.
        out.back()->setAnswerDelay(std::chrono::milliseconds(kAnswerMs));
        out.back()->setAnswerDelay(ModemSim::ModemSimulator::kPduAnswer,
                                   std::chrono::milliseconds(kSubmitMs));
    }
    return out;
}

// Seconds per message and port: from the time `ports` messages are sent to
// the time all are, over the messages each port sent in between.
double timeSends(int ports, int perPort, const std::function<int()>& sent) {
    const int total = ports * perPort;
    // The time allowed grows with the work: 10 messages per port get 60 + 100 = 160 s, against
    // about 23 s at the modem's own pace.
    const auto deadline = Clock::now() + std::chrono::seconds(60 + 10 * perPort);
    // The default time point marks that the first round is not complete yet.
    Clock::time_point firstRound{};
    while (Clock::now() < deadline) {
        const int done = sent();
        // The count is taken over all ports together: with 4 ports the clock starts once 4
        // messages are sent in total.
        if (firstRound == Clock::time_point{} && done >= ports)
            firstRound = Clock::now();
        if (done >= total)
            return std::chrono::duration<double>(Clock::now() - firstRound).count() / (perPort - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "timed out: %d of %d sent\n", sent(), total);
    return -1;
}

double runOurs(const fs::path& smsd, int ports, int perPort) {
    // Locals are destroyed in reverse order: the daemon ends first, then its modems go, and this
    // folder with the database is removed last.
    Folder folder;
    const std::string db = (folder.path() / "OstrelData.db").string();
    auto simulated = modems(ports);
    {
        DataMag::DataManager manager;
        DataMag::ensureDatabase(db);
        GlobalEvn env;
        env.configure("", db);
        ComportOp comports(db, "");
        SystemSettingOp settings(db, "");
        for (int p = 1; p <= ports; ++p) {
            DataMag::ComPortData row;
            // Ports are numbered from 1 and the simulators from 0, so port 1 finds its device path
            // under Comport1Device and it comes from simulated[0].
            row.Index = p;
            comports.saveComport(row);
            comports.updateComport(p, 3600000, "", "", "115200");
            settings.setItemValue("Comport" + std::to_string(p) + "Device",
                                  simulated[static_cast<std::size_t>(p - 1)]->devicePath());
        }
        SmsDataInfoOp queue(db, "");
        std::vector<std::string> numbers;
        for (int i = 0; i < ports * perPort; ++i)
            numbers.push_back(std::to_string(13900000000LL + i));
        // The whole load is queued and the facades are closed before the daemon starts, so neither
        // falls into the timed span.
        queue.addComportSmsDatas(numbers, "benchmark message", 0);
    }
    sqlite3* reader = nullptr;
    sqlite3_open_v2(db.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
    // The daemon writes to the same file, so a poll that meets its lock waits up to 5 s instead of
    // failing at once.
    sqlite3_busy_timeout(reader, 5000);
    Child daemon({smsd.string(), "--db", db}, folder.path() / "smsd.log");
    const double seconds = timeSends(ports, perPort, [&] {
        sqlite3_stmt* stmt = nullptr;
        int n = 0;
        // A poll that fails leaves n at 0 and looks like no progress, and the next one tries
        // again. Finalizing a null statement does nothing, so the failure path needs no branch of
        // its own.
        if (sqlite3_prepare_v2(reader, "SELECT count(*) FROM SmsQueueData WHERE DataType = 3", -1,
                               &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    });
    sqlite3_close(reader);
    return seconds;
}

double runGammu(int ports, int perPort) {
    Folder folder;
    auto simulated = modems(ports);
    std::vector<fs::path> sentDirs;
    // Each port gets its own gammu-smsd with its own configuration and folders, whereas runOurs
    // starts one daemon for all ports. Being declared last, the daemons are stopped before the
    // modems and the folder go.
    std::vector<std::unique_ptr<Child>> daemons;
    for (int p = 0; p < ports; ++p) {
        const fs::path base = folder.path() / ("port" + std::to_string(p));
        for (const char* dir : {"in", "out", "sent", "err"})
            fs::create_directories(base / dir);
        const fs::path config = base / "smsdrc";
        // The stream is a temporary, closed at the end of this statement, so the configuration is
        // completely written before the injector and the daemon read it.
        std::ofstream(config) << "[gammu]\ndevice = "
                              << simulated[static_cast<std::size_t>(p)]->devicePath()
                              << "\nconnection = at115200\n\n[smsd]\nservice = files\n"
                              << "inboxpath = " << (base / "in").string() << "/\n"
                              << "outboxpath = " << (base / "out").string() << "/\n"
                              << "sentsmspath = " << (base / "sent").string() << "/\n"
                              << "errorsmspath = " << (base / "err").string() << "/\n"
                              << "logfile = " << (base / "smsd.log").string() << "\n"
                              << "debuglevel = 0\nchecksecurity = 0\ncheckbattery = 0\n";
        for (int i = 0; i < perPort; ++i) {
            // The offset keeps numbers distinct across ports: with 10 per port, p = 2 and i = 3
            // give 13900000023.
            const std::string number = std::to_string(13900000000LL + p * perPort + i);
            const std::string command = "gammu-smsd-inject -c '" + config.string() + "' TEXT " +
                                        number + " -text 'benchmark message' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "gammu-smsd-inject failed\n");
                // Returning here still stops the daemons already started for earlier ports,
                // through their destructors.
                return -1;
            }
        }
        sentDirs.push_back(base / "sent");
        daemons.push_back(std::make_unique<Child>(
            std::vector<std::string>{"gammu-smsd", "-c", config.string()}, base / "out.log"));
    }
    return timeSends(ports, perPort, [&] {
        // The files service of gammu-smsd moves a sent message to the sent folder, so the files
        // there are the count.
        int n = 0;
        for (const fs::path& dir : sentDirs)
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
                ++n;
        return n;
    });
}

} // namespace

int main(int argc, char** argv) {
    // timeSends divides by perPort - 1, so at least 2 are needed; an argument that is not a number
    // becomes 0 and is raised to 2 as well.
    const int perPort = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    if (std::system(
            "command -v gammu-smsd >/dev/null && command -v gammu-smsd-inject >/dev/null") != 0) {
        std::fprintf(stderr, "gammu-smsd not found (tools/install-deps installs it)\n");
        return 1;
    }
    const fs::path smsd = OSTREL_SMSD_PATH;
    // 300 + 2000 ms make 2.3 s; dividing by 1000.0 keeps the fraction, which integer division
    // would cut to 2.
    const double limit = (kAnswerMs + kSubmitMs) / 1000.0;
    std::printf("realistic modem (%d ms per answer, %d ms per submit, echo on), %d messages per "
                "port; limit %.3f s per message and port\n",
                kAnswerMs, kSubmitMs, perPort, limit);
    for (int ports : {1, 4}) {
        const double ours = runOurs(smsd, ports, perPort);
        const double gammu = runGammu(ports, perPort);
        // At 2.5 s per message and port, 4 ports make 4 / 2.5 = 1.6 messages/s and reach 100 * 2.3
        // / 2.5 = 92.0% of the limit.
        std::printf("%d port(s): ostrel-smsd %.3f s/message/port = %.3f messages/s, %.1f%% of "
                    "limit; gammu-smsd %.3f s/message/port = %.3f messages/s, %.1f%% of limit\n",
                    ports, ours, ports / ours, 100.0 * limit / ours, gammu, ports / gammu,
                    100.0 * limit / gammu);
    }
    return 0;
}
