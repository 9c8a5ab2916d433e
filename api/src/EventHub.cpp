/*
 * Hands each published event to all current subscribers, each with a bounded queue of its own, so
 * a slow reader loses its oldest events instead of holding up the publisher. Locks are taken hub
 * first, then subscription; a subscription never calls back into the hub.
 */
#include "api/EventHub.h"

#include <algorithm>
#include <utility>

namespace Api {

std::optional<Event> EventHub::Subscription::next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty(); });
    // Closing wins over events still queued. A timeout also returns nothing; closed() tells the
    // two apart.
    if (closed_ || queue_.empty())
        return std::nullopt;
    Event event = std::move(queue_.front());
    queue_.pop_front();
    return event;
}

std::uint64_t EventHub::Subscription::takeLost() {
    std::lock_guard lock(mutex_);
    return std::exchange(lost_, 0);
}

bool EventHub::Subscription::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void EventHub::Subscription::push(const Event& event) {
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        // With capacity 3 and events 1, 2, 3 queued, event 4 leaves 2, 3, 4 and raises lost_ by
        // one.
        if (queue_.size() >= capacity_) {
            queue_.pop_front();
            ++lost_;
        }
        queue_.push_back(event);
    }
    ready_.notify_one();
}

void EventHub::Subscription::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

// At least 1, since with 0 push() would pop from an empty queue.
EventHub::EventHub(std::size_t capacityPerClient, std::size_t maxClients)
    : capacity_(std::max<std::size_t>(capacityPerClient, 1)), maxClients_(maxClients) {}

void EventHub::publish(std::string name, std::string data) {
    std::lock_guard lock(mutex_);
    if (closed_)
        return;
    // Numbered and delivered under one lock, so clients see IDs in rising order.
    const Event event{nextId_++, std::move(name), std::move(data)};
    for (const auto& client : clients_)
        client->push(event);
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe() {
    std::lock_guard lock(mutex_);
    if (closed_ || clients_.size() >= maxClients_)
        return nullptr;
    auto client = std::make_shared<Subscription>(capacity_);
    clients_.push_back(client);
    return client;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscription>& subscription) {
    std::lock_guard lock(mutex_);
    std::erase(clients_, subscription);
}

void EventHub::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& client : clients_)
        client->close();
    clients_.clear();
}

std::size_t EventHub::clientCount() const {
    std::lock_guard lock(mutex_);
    return clients_.size();
}

} // namespace Api
