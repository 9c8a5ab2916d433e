#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Api {

// One event of the live stream: its name and a JSON object as text.
struct Event {
    std::uint64_t id = 0;
    std::string name;
    std::string data;
};

// A bounded broadcast of events to the stream clients. publish never waits
// for a client: each client has a queue of its own, and a client that falls
// behind by more than its capacity loses its oldest events (and is told how
// many on its next read).
class EventHub {
public:
    class Subscription {
    public:
        explicit Subscription(std::size_t capacity) : capacity_(capacity) {}
        // The next event, waiting up to timeout; nullopt on time-out or once
        // the hub is closed. lost() then tells how many were dropped.
        std::optional<Event> next(std::chrono::milliseconds timeout);
        // Events dropped since the last call, and resets the count.
        std::uint64_t takeLost();
        bool closed() const;

    private:
        friend class EventHub;
        void push(const Event& event);
        void close();

        const std::size_t capacity_;
        mutable std::mutex mutex_;
        std::condition_variable ready_;
        std::deque<Event> queue_;
        std::uint64_t lost_ = 0;
        bool closed_ = false;
    };

    explicit EventHub(std::size_t capacityPerClient = 4096, std::size_t maxClients = 16);

    void publish(std::string name, std::string data);
    // A new client, or null when maxClients are already listening or the hub is closed.
    std::shared_ptr<Subscription> subscribe();
    void unsubscribe(const std::shared_ptr<Subscription>& subscription);
    // Ends every stream; later subscribes get null.
    void close();
    std::size_t clientCount() const;

private:
    const std::size_t capacity_;
    const std::size_t maxClients_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Subscription>> clients_;
    std::uint64_t nextId_ = 1;
    bool closed_ = false;
};

} // namespace Api
