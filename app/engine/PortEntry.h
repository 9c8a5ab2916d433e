#pragma once

#include "engine/EngineNotices.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Engine {

class ComThread;

// The in-memory record of one configured port, shared by the port list page,
// the configuration dialog, the main window and the port's link. Numbers and
// the run flag are atomics; the texts sit behind a lock and are read as copies.
struct PortEntry {
    PortEntry() = default;
    PortEntry(const PortEntry&) = delete;
    PortEntry& operator=(const PortEntry&) = delete;

    std::atomic<ComThread*> thread{nullptr};
    int portNumber = 0; // fixed once the entry is in the table
    std::atomic<int> speed{100};
    std::atomic<int> failCount{0};
    std::atomic<int> successCount{0};
    std::atomic<int> runFlag{0};
    // Set by the link: its loop runs and nothing keeps it from claiming.
    std::atomic<bool> canSend{false};
    // The daily limit (0 none) and the messages sent since midnight, as the link last saw them.
    std::atomic<int> dailyLimit{0};
    std::atomic<int> sentToday{0};

    std::string mobileNo() const {
        std::lock_guard lock(textMutex_);
        return mobileNo_;
    }
    std::string userId() const {
        std::lock_guard lock(textMutex_);
        return userId_;
    }
    std::string band() const {
        std::lock_guard lock(textMutex_);
        return band_;
    }
    // The host that drives the port (ComPort.Host; empty on a database of one machine).
    std::string host() const {
        std::lock_guard lock(textMutex_);
        return host_;
    }
    void setHost(std::string value) {
        std::lock_guard lock(textMutex_);
        host_ = std::move(value);
    }
    void setMobileNo(std::string value) {
        std::lock_guard lock(textMutex_);
        mobileNo_ = std::move(value);
    }
    void setUserId(std::string value) {
        std::lock_guard lock(textMutex_);
        userId_ = std::move(value);
    }
    void setBand(std::string value) {
        std::lock_guard lock(textMutex_);
        band_ = std::move(value);
    }
    // What the link last read about the modem's network and SIM.
    HealthNotice health() const {
        std::lock_guard lock(textMutex_);
        return health_;
    }
    void setHealth(HealthNotice value) {
        std::lock_guard lock(textMutex_);
        health_ = std::move(value);
    }

private:
    mutable std::mutex textMutex_;
    std::string mobileNo_;
    std::string userId_;
    std::string band_ = "9600";
    std::string host_;
    HealthNotice health_;
};

} // namespace Engine
