// ostrel-smsd: the modem engine without a window. Loads the configured ports
// from the database, starts every port, prints one line per engine message to
// stdout and stops all ports cleanly on SIGINT or SIGTERM. With --http (or
// the setting HttpListen) it also serves the HTTP API and the web console.

#include "ApplicationCore.h"
#include "GlobalEvn.h"
#include "api/ApiServer.h"
#include "engine/ComportManager.h"
#include "engine/EngineMessage.h"
#include "engine/PortEntry.h"
#include "engine/PortLoader.h"
#include "engine/PortRemoteControl.h"
#include "engine/PortState.h"
#include "facade/SystemSettingOp.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>

namespace {

// "The main window" of the runner: prints each message, and plays the
// window's part in the port state (the run flag follows WM_PORT_STATE).
class PrintingSink : public Engine::MainWindowSink {
public:
    void postMessage(Engine::EngineMessage message) override { handle(message); }
    void sendMessage(Engine::EngineMessage message) override { handle(message); }

    // The HTTP API's event stream gets a copy of every message.
    void setApi(Api::ApiServer* api) { api_.store(api); }
    // Desks start and stop the ports through it, and see their states.
    void setRemoteControl(Engine::PortRemoteControl* control) { control_.store(control); }

private:
    void handle(const Engine::EngineMessage& message) {
        print(Engine::describeMessage(message));
        if (Api::ApiServer* api = api_.load())
            api->onEngineMessage(message);
        Engine::followPortState(message);
        Engine::PortRemoteControl* control = control_.load();
        if (message.id == Engine::WM_PORT_STATE && message.entry && control)
            control->noteState(message.entry->portNumber, static_cast<int>(message.wParam),
                               message.reason);
        // Every port runs as soon as its worker has taken it, unless a desk
        // last asked for it to be stopped.
        if (message.id == Engine::WM_PORT_BOUND && message.entry) {
            const int port = message.entry->portNumber;
            const bool run = control ? control->initialRun(port, true) : true;
            if (control && !run)
                control->noteState(port, static_cast<int>(Engine::PortState::Stopped), {});
            Engine::ComportManager::requestRun(*message.entry, run);
        }
    }

    void print(const std::string& line) {
        std::lock_guard lock(mutex_);
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }

    std::mutex mutex_;
    std::atomic<Api::ApiServer*> api_{nullptr};
    std::atomic<Engine::PortRemoteControl*> control_{nullptr};
};

// The API server from --http or the setting HttpListen; null when neither
// asks for one. A missing ApiToken is created (and said so, without the token).
std::unique_ptr<Api::ApiServer> startApi(const std::string& listen, const ApplicationCore& core) {
    auto& settings = SystemSettingOp::getSingleton();
    const std::string address = listen.empty() ? settings.getItemValue("HttpListen") : listen;
    if (address.empty())
        return nullptr;
    Api::ApiOptions options;
    if (!Api::parseListenAddress(address, options.host, options.port))
        throw std::runtime_error("HTTP address " + address + " is not ADDR:PORT");
    options.token = settings.getItemValue("ApiToken");
    if (options.token.empty()) {
        options.token = Api::generateToken();
        settings.setItemValue("ApiToken", options.token);
        if (settings.getItemValue("ApiToken") != options.token)
            throw std::runtime_error("the new API token cannot be stored");
        std::fprintf(stderr, "ostrel-smsd: created a new API token in the setting ApiToken\n");
    }
    options.certFile = settings.getItemValue("HttpsCertFile");
    options.keyFile = settings.getItemValue("HttpsKeyFile");
    const GlobalEvn& env = GlobalEvn::getSingleton();
    options.databasePath = env.getDatabasePath();
    options.databasePassword = env.getDatabasePassword();
    options.userId = env.getUserId();
    options.numbers = core.getMobileToken();
    auto api = std::make_unique<Api::ApiServer>(std::move(options));
    api->start();
    std::fprintf(stderr, "ostrel-smsd: %s on %s port %d\n", api->tls() ? "HTTPS" : "HTTP",
                 address.c_str(), api->port());
    return api;
}

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: ostrel-smsd [--db PATH|URI] [--host NAME] [--http ADDR:PORT]\n"
                 "Sends the queued messages through every configured port of the database\n"
                 "until SIGINT or SIGTERM.\n"
                 "\n"
                 "  --db PATH         the database (default: OstrelData.db in the working\n"
                 "                    directory)\n"
                 "  --db URI          a PostgreSQL database shared by several hosts, in libpq's\n"
                 "                    URI form postgresql://user@host/dbname (the password from\n"
                 "                    the URI, PGPASSFILE or ~/.pgpass)\n"
                 "  --host NAME       on a shared PostgreSQL database, run the ports whose\n"
                 "                    ComPort.Host is NAME (default: this machine's host name)\n"
                 "  --http ADDR:PORT  serve the HTTP API and the web console there (also the\n"
                 "                    setting HttpListen); ADDR defaults to 127.0.0.1\n"
                 "  -h, --help        print these options and exit\n"
                 "  --version         print the version and exit\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string database = GlobalEvn::kDatabaseFileName;
    std::string listen;
    std::string host;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc) {
            database = argv[++i];
        } else if (std::strcmp(argv[i], "--http") == 0 && i + 1 < argc) {
            listen = argv[++i];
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
    std::unique_ptr<Api::ApiServer> api;
    try {
        api = startApi(listen, core);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrel-smsd: %s\n", e.what());
        return 1;
    }
    sink.setApi(api.get());
    const GlobalEvn& environment = GlobalEvn::getSingleton();
    Engine::PortRemoteControl remoteControl(environment.getDatabasePath(),
                                            environment.getDatabasePassword());
    sink.setRemoteControl(&remoteControl);
    core.setMainFrame(&sink);
    const int ports = Engine::loadAndStartPorts(&sink);
    remoteControl.start();
    std::fprintf(stderr, "ostrel-smsd: %d port(s) on %s\n", ports,
                 GlobalEvn::getSingleton().shownDatabaseName().c_str());

    int received = 0;
    sigwait(&stopSignals, &received);
    std::fprintf(stderr, "ostrel-smsd: %s, stopping\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    if (api)
        api->stop(); // before the ports go, so no request reaches a stopped table
    Engine::ComportManager::getSingleton().stopAll();
    remoteControl.stop(); // writes the stopped states for the desks
    sink.setRemoteControl(nullptr);
    sink.setApi(nullptr);
    core.setMainFrame(nullptr);
    return 0;
}
