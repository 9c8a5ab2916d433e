// The receive path side by side:
//   - replies stored per second straight into the database, and through the
//     spool (each appended and flushed to disk, then replayed in one go);
//   - uploads per second from the outbox to a local service that answers at once;
//   - send throughput of one port whose modem answers every submit with a
//     reply, without a reply service and with one that never answers.
//
//     incoming_bench [replies] [uploads] [messages]      (defaults 2000, 500 and 300)

#include "GlobalEvn.h"
#include "TestHttpServer.h"
#include "engine/ComportManager.h"
#include "engine/EngineMessage.h"
#include "engine/IncomingSpool.h"
#include "engine/PortEntry.h"
#include "engine/PortLoader.h"
#include "engine/ReplyOutbox.h"
#include "facade/ComportOp.h"
#include "facade/ScopedStore.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SystemSettingOp.h"
#include "modemsim/ModemSimulator.h"
#include "recstore/DataManager.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Tallies the engine's messages by id and lets the bench block until a tally is reached. Posted
// and sent messages are both handled at once on the calling thread, so the mutex guards the
// tallies between those threads and the waiting one.
class CountingSink : public Engine::MainWindowSink {
public:
    void postMessage(Engine::EngineMessage message) override { handle(message); }
    void sendMessage(Engine::EngineMessage message) override { handle(message); }

    // The tallies are not reset, so messages that arrived before the call count too and none is
    // missed. There is no time limit: the call returns only when the count is reached.
    void waitFor(int id, std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return counts_[id] >= count; });
    }

private:
    void handle(const Engine::EngineMessage& message) {
        std::lock_guard lock(mutex_);
        // A failed message is tallied as a sent one, so a wait for 300 messages also ends when 298
        // were sent and 2 failed.
        ++counts_[message.id == Engine::WM_SMS_FAILED ? Engine::WM_SMS_SENT : message.id];
        // State 1 clears the entry's run flag and any other value sets it. A message may carry no
        // entry, so the pointer is checked first.
        if (message.id == Engine::WM_PORT_STATE && message.entry)
            message.entry->runFlag.store(message.wParam != 1 ? 1 : 0);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, std::size_t> counts_;
};

// A fresh database with the facades start-up builds.
class Runtime {
public:
    Runtime() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ostrel-incoming-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::exit(1);
        dir_ = pattern;
        path_ = (dir_ / "OstrelData.db").string();
        // The database is created before the environment is pointed at it and before the facades
        // are built on its path.
        DataMag::ensureDatabase(path_);
        env_.configure("", path_);
        queue_ = std::make_unique<SmsDataInfoOp>(path_, "");
        settings_ = std::make_unique<SystemSettingOp>(path_, "");
        ports_ = std::make_unique<ComportOp>(path_, "");
        manager_ = std::make_unique<Engine::ComportManager>();
    }
    ~Runtime() {
        // The manager goes first, while the modem that its port talks to still exists; only then
        // are the modem and the files removed.
        manager_.reset();
        modem_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    const std::string& path() const { return path_; }
    SystemSettingOp& settings() { return *settings_; }
    Engine::ComportManager& manager() { return *manager_; }

    // Sets up port 1 on a new simulator, whose device path is stored as a setting. The reference
    // stays valid until the Runtime is destroyed or addPort is called again, which replaces the
    // simulator.
    ModemSim::ModemSimulator& addPort() {
        modem_ = std::make_unique<ModemSim::ModemSimulator>();
        DataMag::ComPortData row;
        row.Index = 1;
        ports_->saveComport(row);
        ports_->updateComport(1, 3600000, "5678", "u1", "115200");
        settings_->setItemValue("Comport1Device", modem_->devicePath());
        return *modem_;
    }

    void queue(int count) {
        std::vector<std::string> numbers;
        for (int i = 0; i < count; ++i)
            numbers.push_back(std::to_string(13900000000LL + i));
        queue_->addComportSmsDatas(numbers, "benchmark message", 0);
    }

private:
    std::filesystem::path dir_;
    std::string path_;
    // Members are destroyed in reverse order, so the environment and the data manager, declared
    // ahead of the facades, outlast them.
    GlobalEvn env_;
    DataMag::DataManager dataManager_;
    std::unique_ptr<SmsDataInfoOp> queue_;
    std::unique_ptr<SystemSettingOp> settings_;
    std::unique_ptr<ComportOp> ports_;
    std::unique_ptr<ModemSim::ModemSimulator> modem_;
    std::unique_ptr<Engine::ComportManager> manager_;
};

DataMag::ReplyMessage reply(int i) {
    DataMag::ReplyMessage r;
    r.Mobile = std::to_string(13900000000LL + i);
    r.Message = "benchmark reply " + std::to_string(i);
    r.ReceiveTime = Common::DateTime::now();
    return r;
}

// Writes the same number of replies by both ways into one fresh database, first directly and then
// through the spool.
void storedPerSecond(int count) {
    Runtime runtime;
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        // As the link stores a reply: a store of its own per record.
        ScopedStore<DataMag::ReplyMsgDataSerialize> store(runtime.path(), "");
        store->addReplyMessageData(reply(i));
    }
    const double direct = secondsSince(start);
    start = Clock::now();
    std::string error;
    for (int i = 0; i < count; ++i)
        Engine::IncomingSpool::append(runtime.path(), reply(i), error);
    const double appended = secondsSince(start);
    // The clock is not restarted here, so the replay alone is the difference of the two readings.
    // If 2000 replies take 4 s to append and 5 s in all, the replay took 1 s: 500/s appended,
    // 2000/s replayed and 400/s through the spool.
    Engine::IncomingSpool::replay(runtime.path(), "");
    const double spooled = secondsSince(start);
    std::printf("replies stored: %d straight in %.2f s = %.0f/s; through the spool %.2f s = "
                "%.0f/s (append+fsync %.0f/s, replay %.0f/s)\n",
                count, direct, count / direct, spooled, count / spooled, count / appended,
                count / (spooled - appended));
}

void uploadsPerSecond(int count) {
    Runtime runtime;
    TestHttpServer server;
    runtime.settings().setItemValue("ReplyUploadUrl", server.url("/upload"));
    // The outbox is filled before the clock starts, so the figure covers the uploads and not the
    // storing of their entries.
    for (int i = 0; i < count; ++i) {
        Engine::OutboxEntry entry;
        entry.port = 1;
        entry.sender = std::to_string(13900000000LL + i);
        entry.text = "benchmark reply";
        entry.receiveTime = Common::DateTime::now();
        entry.portUserId = "u1";
        Engine::ReplyOutbox::enqueue(entry);
    }
    const auto start = Clock::now();
    // The uploader is created after the clock starts, so its start-up is part of the time. It is
    // declared after the server and stopped below, so it ends while the server still exists.
    Engine::ReplyUploader uploader(Engine::ReplyUploader::Timings{});
    server.waitForRequests(static_cast<std::size_t>(count), std::chrono::minutes(10));
    const double seconds = secondsSince(start);
    uploader.stop();
    std::printf("uploads: %d in %.2f s = %.0f/s\n", count, seconds, count / seconds);
}

// hanging: the reply service accepts and never answers; otherwise none is set.
double sendWithReplies(int messages, bool hanging) {
    Runtime runtime;
    TestHttpServer server;
    auto& modem = runtime.addPort();
    modem.setReplyAfterSubmit(true);
    if (hanging) {
        // The answers are held and the address is set before the ports start, so the service hangs
        // from the first reply on.
        server.holdAnswers(true);
        runtime.settings().setItemValue("ReplyUploadUrl", server.url("/upload"));
    }
    runtime.queue(messages);
    // The ports report to this sink through a plain pointer, so it has to stay alive until stopAll
    // has run.
    CountingSink sink;
    // The span includes loading and binding the port. Both runs carry this cost, which weighs less
    // the more messages are sent.
    const auto start = Clock::now();
    Engine::loadAndStartPorts(&sink, Engine::LinkTimings{});
    // There is one port, so one bound message is enough; the run request is made only after it has
    // come.
    sink.waitFor(Engine::WM_PORT_BOUND, 1);
    for (Engine::PortEntry* entry : runtime.manager().entries())
        Engine::ComportManager::requestRun(*entry, true);
    sink.waitFor(Engine::WM_SMS_SENT, static_cast<std::size_t>(messages));
    // The rate is taken before the held answers are released and the ports stopped, so shutting
    // down does not count.
    const double rate = messages / secondsSince(start);
    // Held requests get their answer before the engine is stopped, so that stopping need not wait
    // on a service that stays silent.
    server.holdAnswers(false);
    runtime.manager().stopAll();
    return rate;
}

} // namespace

int main(int argc, char** argv) {
    const int replies = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int uploads = argc > 2 ? std::atoi(argv[2]) : 500;
    const int messages = argc > 3 ? std::atoi(argv[3]) : 300;
    storedPerSecond(replies);
    uploadsPerSecond(uploads);
    // Each call builds its own Runtime, so the second run starts with a fresh database, queue and
    // modem.
    const double without = sendWithReplies(messages, false);
    const double hanging = sendWithReplies(messages, true);
    // The last figure is the change against the run without a service: 50 messages/s falling to 45
    // prints as -10.0%.
    std::printf("sending with a reply per message: %.1f messages/s without a reply service, "
                "%.1f/s while it hangs (%+.1f%%)\n",
                without, hanging, 100.0 * (hanging - without) / without);
    return 0;
}
