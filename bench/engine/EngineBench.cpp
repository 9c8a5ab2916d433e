// Send throughput of 1, 4, 16 and 64 ports on simulated modems that answer at
// once, at the shortest pace (Speed 3,600,000: one message per millisecond),
// with the CPU time per message; the same against a modem with a real
// modem's delays (0.3 s per answer, 2 s per submitted PDU) beside the limit
// that this dialogue sets (prompt plus submit per message); and the CPU time
// of a port that waits with nothing queued; and the cost of reading the
// modem's health to a sending port.
//
//     engine_bench [messages-per-port] [idle-seconds] [realistic-messages-per-port]
//                  [health-messages]          (defaults 300, 30, 20 and 2000; 0 skips)
//     PORTS=16 engine_bench ...               one port count's throughput alone

#include "GlobalEvn.h"
#include "engine/ComportManager.h"
#include "engine/EngineMessage.h"
#include "engine/PortEntry.h"
#include "engine/PortLoader.h"
#include "facade/ComportOp.h"
#include "facade/PrestoreDataOp.h"
#include "facade/ReplyMessageOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SmsStatusOp.h"
#include "facade/SystemSettingOp.h"
#include "modemsim/ModemSimulator.h"
#include "recstore/DataManager.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Counts send results; starts each port as soon as its worker has bound it.
class CountingSink : public Engine::MainWindowSink {
public:
    void postMessage(Engine::EngineMessage message) override { handle(message); }
    void sendMessage(Engine::EngineMessage message) override { handle(message); }

    void waitForResults(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return results_ >= count; });
    }
    void waitForBound(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return bound_ >= count; });
    }

private:
    void handle(const Engine::EngineMessage& message) {
        std::lock_guard lock(mutex_);
        if (message.id == Engine::WM_SMS_SENT || message.id == Engine::WM_SMS_FAILED)
            ++results_;
        if (message.id == Engine::WM_PORT_BOUND)
            ++bound_;
        if (message.id == Engine::WM_PORT_STATE && message.entry)
            message.entry->runFlag.store(message.wParam != 1 ? 1 : 0);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t results_ = 0;
    std::size_t bound_ = 0;
};

// The runtime of start-up on a fresh database in a folder of its own.
class Runtime {
public:
    Runtime() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ostrel-engine-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::exit(1);
        dir_ = pattern;
        const std::string path = (dir_ / "OstrelData.db").string();
        DataMag::ensureDatabase(path);
        env_.configure("", path);
        queue_ = std::make_unique<SmsDataInfoOp>(path, "");
        replies_ = std::make_unique<ReplyMessageOp>(path, "");
        status_ = std::make_unique<SmsStatusOp>(path, "");
        prestore_ = std::make_unique<PrestoreDataOp>(path, "");
        settings_ = std::make_unique<SystemSettingOp>(path, "");
        ports_ = std::make_unique<ComportOp>(path, "");
        manager_ = std::make_unique<Engine::ComportManager>();
    }
    ~Runtime() {
        manager_.reset();
        modems_.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void addPort(int port, int speed, std::chrono::milliseconds answer = {},
                 std::chrono::milliseconds submit = {}) {
        modems_.push_back(std::make_unique<ModemSim::ModemSimulator>());
        modems_.back()->setAnswerDelay(answer);
        modems_.back()->setAnswerDelay(ModemSim::ModemSimulator::kPduAnswer, submit);
        DataMag::ComPortData row;
        row.Index = port;
        ports_->saveComport(row);
        ports_->updateComport(port, speed, "", "", "115200");
        settings_->setItemValue("Comport" + std::to_string(port) + "Device",
                                modems_.back()->devicePath());
    }

    void queue(int count) {
        std::vector<std::string> numbers;
        for (int i = 0; i < count; ++i)
            numbers.push_back(std::to_string(13900000000LL + i));
        queue_->addComportSmsDatas(numbers, "benchmark message", 0);
    }

    void startAll(CountingSink& sink, const Engine::LinkTimings& timings) {
        const int started = Engine::loadAndStartPorts(&sink, timings);
        sink.waitForBound(static_cast<std::size_t>(started));
        for (Engine::PortEntry* entry : manager_->entries())
            Engine::ComportManager::requestRun(*entry, true);
    }

    void stopAll() { manager_->stopAll(); }

    // CPU time of the simulated modems' threads, which run in this process.
    double simulatorCpuSeconds() const {
        double used = 0;
        for (const auto& modem : modems_)
            used += modem->cpuSeconds();
        return used;
    }

private:
    std::filesystem::path dir_;
    GlobalEvn env_;
    DataMag::DataManager dataManager_;
    std::unique_ptr<SmsDataInfoOp> queue_;
    std::unique_ptr<ReplyMessageOp> replies_;
    std::unique_ptr<SmsStatusOp> status_;
    std::unique_ptr<PrestoreDataOp> prestore_;
    std::unique_ptr<SystemSettingOp> settings_;
    std::unique_ptr<ComportOp> ports_;
    std::vector<std::unique_ptr<ModemSim::ModemSimulator>> modems_;
    std::unique_ptr<Engine::ComportManager> manager_;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double sendSeconds(int ports, int perPort, const Engine::LinkTimings& timings) {
    Runtime runtime;
    for (int p = 1; p <= ports; ++p)
        runtime.addPort(p, 3600000);
    const int total = ports * perPort;
    runtime.queue(total);
    CountingSink sink;
    const auto start = Clock::now();
    runtime.startAll(sink, timings);
    sink.waitForResults(static_cast<std::size_t>(total));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    runtime.stopAll();
    return seconds;
}

// One port sending with the modem's health read only at start, and read
// every second (300 times as often as the default of five minutes); the
// default's cost is the difference scaled down by that factor.
void healthCost(int messages) {
    Engine::LinkTimings once;
    once.healthMs = 1 << 30;
    Engine::LinkTimings everySecond;
    everySecond.healthMs = 1000;
    double base = 0;
    double frequent = 0;
    for (int run = 0; run < 3; ++run) { // alternated, so machine load falls on both
        base += sendSeconds(1, messages, once);
        frequent += sendSeconds(1, messages, everySecond);
    }
    const double perSecondCost = (frequent - base) / base;
    const double defaultCost = perSecondCost * 1000.0 / Engine::LinkTimings{}.healthMs;
    std::printf("health poll: %d messages x3 in %.2f s (poll at start only), %.2f s (poll every "
                "second): %+.2f%%; at the default 5 min: %+.4f%% (target under 2%%)\n",
                messages, base, frequent, 100.0 * perSecondCost, 100.0 * defaultCost);
}

void throughput(int ports, int perPort) {
    Runtime runtime;
    for (int p = 1; p <= ports; ++p)
        runtime.addPort(p, 3600000);
    const int total = ports * perPort;
    runtime.queue(total);
    CountingSink sink;
    const auto start = Clock::now();
    const double cpuBefore = cpuSeconds();
    const double simulatorsBefore = runtime.simulatorCpuSeconds();
    runtime.startAll(sink, Engine::LinkTimings{});
    sink.waitForResults(static_cast<std::size_t>(total));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const double simulators = runtime.simulatorCpuSeconds() - simulatorsBefore;
    runtime.stopAll();
    std::printf("%2d port(s): %5d messages in %6.2f s = %7.1f messages/s (%.1f per port), "
                "CPU per message %.3f ms, of it the simulators' %.3f ms, the program's %.3f ms\n",
                ports, total, seconds, total / seconds, total / seconds / ports,
                1000.0 * cpu / total, 1000.0 * simulators / total,
                1000.0 * (cpu - simulators) / total);
}

// The dialogue's limit: per message the modem takes answerMs for the prompt
// of AT+CMGS and submitMs for the PDU; the link can be no faster.
void realistic(int ports, int perPort) {
    constexpr int answerMs = 300;
    constexpr int submitMs = 2000;
    Runtime runtime;
    for (int p = 1; p <= ports; ++p)
        runtime.addPort(p, 3600000, std::chrono::milliseconds(answerMs),
                        std::chrono::milliseconds(submitMs));
    const int total = ports * perPort;
    runtime.queue(total);
    CountingSink sink;
    runtime.startAll(sink, Engine::LinkTimings{});
    // Timed from the first result: the initialisation is not part of the rate.
    sink.waitForResults(static_cast<std::size_t>(ports));
    const auto start = Clock::now();
    sink.waitForResults(static_cast<std::size_t>(total));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    runtime.stopAll();
    const double perMessage = seconds / (perPort - 1);
    const double limit = (answerMs + submitMs) / 1000.0;
    std::printf("realistic modem, %d port(s): %.3f s per message and port, limit %.3f s: "
                "%.1f%% of the limit\n",
                ports, perMessage, limit, 100.0 * limit / perMessage);
}

void idleCpu(int seconds) {
    Runtime runtime;
    runtime.addPort(1, 100);
    CountingSink sink;
    runtime.startAll(sink, Engine::LinkTimings{});
    std::this_thread::sleep_for(std::chrono::seconds(2)); // past the initialisation
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = cpuSeconds() - before;
    runtime.stopAll();
    std::printf("idle port, nothing queued, %d s: %.4f s CPU (%.3f%% of one core), "
                "simulator included\n",
                seconds, used, 100.0 * used / seconds);
}

} // namespace

int main(int argc, char** argv) {
    const int perPort = argc > 1 ? std::atoi(argv[1]) : 300;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int realisticPerPort = argc > 3 ? std::atoi(argv[3]) : 20;
    // PORTS=16 (one count) measures that port count alone, as for a profile.
    const char* only = std::getenv("PORTS");
    for (int ports : {1, 4, 16, 64}) {
        if (perPort > 0 && (only == nullptr || std::atoi(only) == ports))
            throughput(ports, perPort);
    }
    if (only != nullptr)
        return 0;
    if (realisticPerPort > 1) {
        for (int ports : {1, 4})
            realistic(ports, realisticPerPort);
    }
    if (idleSeconds > 0)
        idleCpu(idleSeconds);
    const int healthMessages = argc > 4 ? std::atoi(argv[4]) : std::max(perPort, 2000);
    if (healthMessages > 0)
        healthCost(healthMessages);
    return 0;
}
