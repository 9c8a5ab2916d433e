#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace Engine {

// Lets a desk on any host start and stop this host's ports through the
// database (the table PortControl): once a second it applies the requests
// for the ports of the port table and writes back the states their links
// reported, so every desk sees them. A request for a port whose worker has
// not bound it yet stays pending.
class PortRemoteControl {
public:
    PortRemoteControl(std::string databasePath, std::string password,
                      std::chrono::milliseconds interval = std::chrono::seconds(1));
    ~PortRemoteControl();
    PortRemoteControl(const PortRemoteControl&) = delete;
    PortRemoteControl& operator=(const PortRemoteControl&) = delete;

    // The run state a port takes when its worker has bound it: the last one
    // a desk asked for, otherwise fallback.
    bool initialRun(int port, bool fallback);
    // A state (Engine::PortState) the port's link reported; written at the
    // next round.
    void noteState(int port, int state, const std::string& reason);

    void start();
    // Ends the rounds and joins the thread; the states noted are written first.
    void stop();
    // One round on the calling thread.
    void pollOnce();

private:
    void run();
    void applyRequests();
    void writeStates();

    std::string databasePath_;
    std::string password_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool failing_ = false; // the last round failed; logged once until one works
    struct State {
        int state = 0;
        std::string reason;
    };
    std::map<int, State> unwritten_;
    std::thread thread_;
};

} // namespace Engine
