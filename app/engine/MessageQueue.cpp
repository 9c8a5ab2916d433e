#include "engine/MessageQueue.h"

#include "corekit/Log.h"
#include "engine/MessageWindow.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Engine {

namespace {

thread_local MessageQueue* boundQueue = nullptr;

} // namespace

struct MessageQueue::SendState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool handled = false;

    void finish(bool wasHandled) {
        std::lock_guard lock(mutex);
        done = true;
        handled = wasHandled;
        finished.notify_all();
    }
};

MessageQueue::ThreadBinding::ThreadBinding(MessageQueue& queue) : previous_(boundQueue) {
    boundQueue = &queue;
    queue.owner_.store(std::this_thread::get_id());
}

MessageQueue::ThreadBinding::~ThreadBinding() {
    boundQueue = previous_;
}

MessageQueue::MessageQueue() {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

MessageQueue::~MessageQueue() {
    quit();
    ::close(wakeFd_);
}

MessageQueue& MessageQueue::current() {
    if (boundQueue)
        return *boundQueue;
    // A thread that never bound a queue (the window's thread, a test) still
    // gets a working wait.
    thread_local MessageQueue ownQueue;
    thread_local ThreadBinding ownBinding(ownQueue);
    return ownQueue;
}

bool MessageQueue::post(MessageWindow& target, EngineMessage message) {
    return enqueue(Item{&target, std::move(message), nullptr});
}

bool MessageQueue::send(MessageWindow& target, EngineMessage message) {
    if (onOwnThread()) {
        if (quitRequested())
            return false;
        target.handleMessage(message);
        return true;
    }
    auto state = std::make_shared<SendState>();
    if (!enqueue(Item{&target, std::move(message), state}))
        return false;
    std::unique_lock lock(state->mutex);
    state->finished.wait(lock, [&] { return state->done; });
    return state->handled;
}

bool MessageQueue::enqueue(Item item) {
    {
        std::lock_guard lock(mutex_);
        if (quitRequested())
            return false;
        items_.push_back(std::move(item));
    }
    arrived_.notify_all();
    signalWake();
    return true;
}

bool MessageQueue::popOne(Item& item) {
    std::lock_guard lock(mutex_);
    if (items_.empty() || quitRequested())
        return false;
    item = std::move(items_.front());
    items_.pop_front();
    return true;
}

void MessageQueue::dispatch(Item& item) {
    item.target->handleMessage(item.message);
    if (item.sendState)
        item.sendState->finish(true);
}

int MessageQueue::dispatchPending() {
    clearWake();
    int count = 0;
    Item item;
    while (popOne(item)) {
        dispatch(item);
        item = Item{};
        ++count;
    }
    return count;
}

void MessageQueue::pumpFor(std::chrono::milliseconds duration) {
    if (duration.count() <= 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        dispatchPending();
        std::unique_lock lock(mutex_);
        const bool woken =
            arrived_.wait_until(lock, deadline, [&] { return !items_.empty() || quitRequested(); });
        if (quitRequested() || !woken)
            return;
    }
}

void MessageQueue::run() {
    while (!quitRequested()) {
        dispatchPending();
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return !items_.empty() || quitRequested(); });
    }
}

void MessageQueue::quit() {
    std::deque<Item> abandoned;
    {
        std::lock_guard lock(mutex_);
        quit_.store(true);
        abandoned.swap(items_);
    }
    arrived_.notify_all();
    signalWake();
    // Nobody will handle these any more; a sender must not wait for them.
    for (Item& item : abandoned) {
        if (item.sendState)
            item.sendState->finish(false);
    }
}

void MessageQueue::signalWake() {
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0 && errno != EAGAIN)
        Common::logMessage("message queue wake-up failed", Common::LogLevelError);
}

void MessageQueue::clearWake() {
    // After quit the descriptor stays readable, so every later poll returns at once.
    if (quitRequested())
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &count, sizeof count);
}

bool MessageQueue::onOwnThread() const {
    return owner_.load() == std::this_thread::get_id();
}

} // namespace Engine
