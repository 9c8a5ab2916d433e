#pragma once

#include "engine/EngineMessage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace Engine {

class MessageWindow;

// The message queue of one thread. Other threads post (returns at once) or send
// (returns once handled) messages to a window of that thread; the thread
// dispatches them from its loop or while it waits. A quit request is sticky: it
// ends the loop, cuts waits short and refuses further messages.
class MessageQueue {
public:
    // Makes a queue the current thread's queue for the binding's lifetime.
    class ThreadBinding {
    public:
        explicit ThreadBinding(MessageQueue& queue);
        ~ThreadBinding();
        ThreadBinding(const ThreadBinding&) = delete;
        ThreadBinding& operator=(const ThreadBinding&) = delete;

    private:
        MessageQueue* previous_;
    };

    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // The queue bound to the calling thread, or a queue of its own that the
    // thread gets on first use.
    static MessageQueue& current();

    // False (and the message dropped) once the queue has quit.
    bool post(MessageWindow& target, EngineMessage message);
    // Handled directly when called on the queue's own thread. False when the
    // queue quit before the message was handled.
    bool send(MessageWindow& target, EngineMessage message);

    // Dispatches messages one by one until none is pending; a handler may wait
    // and dispatch in turn. Returns how many this call dispatched.
    int dispatchPending();
    // Waits for the given time while dispatching; returns early only on quit.
    void pumpFor(std::chrono::milliseconds duration);
    // The thread's loop: dispatches until quit.
    void run();

    void quit();
    bool quitRequested() const { return quit_.load(); }

    // Readable whenever a message is pending or the queue has quit, so poll()
    // on a device can wake up for the thread's messages too.
    int wakeFd() const { return wakeFd_; }

private:
    struct SendState;
    struct Item {
        MessageWindow* target = nullptr;
        EngineMessage message;
        std::shared_ptr<SendState> sendState;
    };

    bool enqueue(Item item);
    bool popOne(Item& item);
    void dispatch(Item& item);
    void signalWake();
    void clearWake();
    bool onOwnThread() const;

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Item> items_;
    std::atomic<bool> quit_{false};
    std::atomic<std::thread::id> owner_{};
    int wakeFd_ = -1;
};

} // namespace Engine
