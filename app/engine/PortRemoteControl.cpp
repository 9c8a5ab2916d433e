#include "engine/PortRemoteControl.h"

#include "corekit/Log.h"
#include "engine/ComportManager.h"
#include "engine/PortEntry.h"
#include "recstore/CADOException.h"
#include "recstore/PortControlStore.h"

#include <vector>

namespace Engine {

PortRemoteControl::PortRemoteControl(std::string databasePath, std::string password,
                                     std::chrono::milliseconds interval)
    : databasePath_(std::move(databasePath)), password_(std::move(password)), interval_(interval) {}

PortRemoteControl::~PortRemoteControl() {
    stop();
}

bool PortRemoteControl::initialRun(int port, bool fallback) {
    try {
        DataMag::PortControlStore store;
        if (store.initialize(databasePath_, password_) == 0)
            return fallback;
        return store.wantedRun(port).value_or(fallback);
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("the run state asked for port " + std::to_string(port) +
                               " cannot be read: " + e.getDescription(),
                           Common::LogLevelError);
        return fallback;
    }
}

void PortRemoteControl::noteState(int port, int state, const std::string& reason) {
    std::lock_guard lock(mutex_);
    unwritten_[port] = {state, reason};
}

void PortRemoteControl::start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void PortRemoteControl::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PortRemoteControl::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        pollOnce();
        lock.lock();
        wake_.wait_for(lock, interval_, [this] { return stopping_; });
    }
    lock.unlock();
    pollOnce(); // the last states the links reported reach the desks
}

void PortRemoteControl::pollOnce() {
    try {
        applyRequests();
        writeStates();
        if (failing_)
            Common::logMessage("port requests of the desks are read again", Common::LogLevelInfo);
        failing_ = false;
    } catch (const DataMag::CADOException& e) {
        // The database may come back; the next round tries again.
        if (!failing_)
            Common::logMessage("port requests of the desks cannot be read: " + e.getDescription(),
                               Common::LogLevelError);
        failing_ = true;
    }
}

void PortRemoteControl::applyRequests() {
    ComportManager* manager = ComportManager::getSingletonPtr();
    if (!manager)
        return;
    std::vector<int> ports;
    for (const PortEntry* entry : manager->entries())
        ports.push_back(entry->portNumber);
    if (ports.empty())
        return;
    DataMag::PortControlStore store;
    if (store.initialize(databasePath_, password_) == 0)
        return;
    for (const DataMag::PortRequest& request : store.pendingRequests(ports)) {
        PortEntry* entry = manager->findPortEntry(request.port);
        if (!entry || !ComportManager::requestRun(*entry, request.run))
            continue; // no worker holds the port yet: the request waits
        Common::logMessage("port " + std::to_string(request.port) +
                               (request.run ? " started" : " stopped") + " at a desk's request",
                           Common::LogLevelInfo);
        store.markApplied(request.port, request.requestId);
    }
}

void PortRemoteControl::writeStates() {
    std::map<int, State> states;
    {
        std::lock_guard lock(mutex_);
        states.swap(unwritten_);
    }
    if (states.empty())
        return;
    DataMag::PortControlStore store;
    try {
        if (store.initialize(databasePath_, password_) == 0)
            throw DataMag::CADOException(0, "the database cannot be opened");
        for (auto it = states.begin(); it != states.end(); it = states.erase(it))
            store.writeState(it->first, it->second.state, it->second.reason);
    } catch (...) {
        // What was not written goes again, unless a newer state came meanwhile.
        std::lock_guard lock(mutex_);
        for (auto& [port, state] : states)
            unwritten_.try_emplace(port, std::move(state));
        throw;
    }
}

} // namespace Engine
