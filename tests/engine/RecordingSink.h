#pragma once

#include "engine/EngineMessage.h"
#include "engine/PortEntry.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

// "The main window" of the tests: keeps every engine message, and sets the
// run flag from WM_PORT_STATE as the window does.
class RecordingSink : public Engine::MainWindowSink {
public:
    void postMessage(Engine::EngineMessage message) override { record(std::move(message)); }
    void sendMessage(Engine::EngineMessage message) override { record(std::move(message)); }

    // Called on the engine's thread for each message, after it was recorded.
    void setHook(std::function<void(const Engine::EngineMessage&)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

    std::size_t count(int id, const Engine::PortEntry* entry = nullptr) const {
        std::lock_guard lock(mutex_);
        return countLocked(id, entry);
    }

    bool waitForCount(int id, std::size_t count, std::chrono::milliseconds timeout,
                      const Engine::PortEntry* entry = nullptr) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return countLocked(id, entry) >= count; });
    }

    // Waits until the messages of the given ids add up to count.
    bool waitForTotal(std::initializer_list<int> ids, std::size_t count,
                      std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            std::size_t total = 0;
            for (int id : ids)
                total += countLocked(id, nullptr);
            return total >= count;
        });
    }

    // The WM_PORT_STATE values posted for the entry, in order.
    std::vector<long> states(const Engine::PortEntry* entry) const {
        std::lock_guard lock(mutex_);
        std::vector<long> values;
        for (const auto& message : messages_) {
            if (message.id == Engine::WM_PORT_STATE && message.entry == entry)
                values.push_back(message.wParam);
        }
        return values;
    }

    template <typename Record>
    std::vector<Record> records(int id, const Engine::PortEntry* entry = nullptr) const {
        std::lock_guard lock(mutex_);
        std::vector<Record> copies;
        for (const auto& message : messages_) {
            if (message.id != id || (entry && message.entry != entry))
                continue;
            if (const auto* held = std::get_if<std::unique_ptr<Record>>(&message.record))
                copies.push_back(**held);
        }
        return copies;
    }

private:
    void record(Engine::EngineMessage message) {
        std::function<void(const Engine::EngineMessage&)> hook;
        Engine::EngineMessage view; // what the hook sees: the message without its record
        view.id = message.id;
        view.wParam = message.wParam;
        view.entry = message.entry;
        {
            std::lock_guard lock(mutex_);
            Engine::followPortState(message);
            messages_.push_back(std::move(message));
            hook = hook_;
        }
        changed_.notify_all();
        if (hook)
            hook(view);
    }

    std::size_t countLocked(int id, const Engine::PortEntry* entry) const {
        std::size_t n = 0;
        for (const auto& message : messages_) {
            if (message.id == id && (!entry || message.entry == entry))
                ++n;
        }
        return n;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Engine::EngineMessage> messages_;
    std::function<void(const Engine::EngineMessage&)> hook_;
};
