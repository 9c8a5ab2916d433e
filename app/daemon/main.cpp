// ostrel-smsd: the modem engine without a window. Loads the configured ports
// from the database, starts every port, prints one line per engine message to
// stdout and stops all ports cleanly on SIGINT or SIGTERM.

#include "ApplicationCore.h"
#include "GlobalEvn.h"
#include "engine/ComportManager.h"
#include "engine/EngineMessage.h"
#include "engine/PortEntry.h"
#include "engine/PortLoader.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

// "The main window" of the runner: prints each message, and plays the
// window's part in the port state (the run flag follows WM_PORT_STATE).
class PrintingSink : public Engine::MainWindowSink {
public:
    void postMessage(Engine::EngineMessage message) override { handle(message); }
    void sendMessage(Engine::EngineMessage message) override { handle(message); }

private:
    void handle(const Engine::EngineMessage& message) {
        print(Engine::describeMessage(message));
        Engine::followPortState(message);
        // Every port runs as soon as its worker has taken it.
        if (message.id == Engine::WM_PORT_BOUND && message.entry)
            Engine::ComportManager::requestRun(*message.entry, true);
    }

    void print(const std::string& line) {
        std::lock_guard lock(mutex_);
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }

    std::mutex mutex_;
};

void usage(std::FILE* out) {
    std::fprintf(
        out, "usage: ostrel-smsd [--db PATH|URI] [--host NAME]\n"
             "Sends the queued messages through every configured port of the database\n"
             "until SIGINT or SIGTERM.\n"
             "\n"
             "  --db PATH     the database (default: OstrelData.db in the working directory)\n"
             "  --db URI      a PostgreSQL database shared by several hosts, in libpq's URI\n"
             "                form postgresql://user@host/dbname (the password from the URI,\n"
             "                PGPASSFILE or ~/.pgpass)\n"
             "  --host NAME   on a shared PostgreSQL database, run the ports whose ComPort.Host\n"
             "                is NAME (default: this machine's host name)\n"
             "  -h, --help    print these options and exit\n"
             "  --version     print the version and exit\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string database = GlobalEvn::kDatabaseFileName;
    std::string host;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc) {
            database = argv[++i];
        } else if (std::strcmp(argv[i], "--host") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            host = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ostrel-smsd %s\n", OSTREL_VERSION);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    // Blocked before any worker starts, so the workers inherit the mask and
    // only sigwait below sees the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ApplicationCore core;
    core.initialize(database);
    if (!host.empty())
        GlobalEvn::getSingleton().setHostName(host);
    if (!core.databaseAvailable()) {
        std::fprintf(stderr, "ostrel-smsd: database %s cannot be opened: %s\n",
                     GlobalEvn::getSingleton().shownDatabaseName().c_str(),
                     core.databaseError().c_str());
        return 1;
    }
    PrintingSink sink;
    core.setMainFrame(&sink);
    const int ports = Engine::loadAndStartPorts(&sink);
    std::fprintf(stderr, "ostrel-smsd: %d port(s) on %s\n", ports,
                 GlobalEvn::getSingleton().shownDatabaseName().c_str());

    int received = 0;
    sigwait(&stopSignals, &received);
    std::fprintf(stderr, "ostrel-smsd: %s, stopping\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    Engine::ComportManager::getSingleton().stopAll();
    core.setMainFrame(nullptr);
    return 0;
}
