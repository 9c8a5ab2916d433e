// The message layer: posting and sending between threads, dispatch while a
// thread waits, and quitting.

#include "engine/MessageQueue.h"

#include "ApplicationCore.h"
#include "engine/MessageWindow.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Engine::EngineMessage;
using Engine::MessageQueue;

// Records the ids it handled and the thread it handled them on.
class RecordingWindow : public Engine::MessageWindow {
public:
    void handleMessage(EngineMessage& message) override {
        ids.push_back(message.id);
        thread = std::this_thread::get_id();
        if (message.sms())
            recordSeen = true;
    }
    std::vector<int> ids;
    std::thread::id thread;
    bool recordSeen = false;
};

EngineMessage message(int id) {
    EngineMessage m;
    m.id = id;
    return m;
}

// A thread with its own queue, running its loop until the queue quits.
struct QueueThread {
    MessageQueue queue;
    std::thread thread{[this] {
        const MessageQueue::ThreadBinding binding(queue);
        queue.run();
    }};
    ~QueueThread() {
        queue.quit();
        thread.join();
    }
};

TEST(MessageQueueTest, SendReturnsAfterTheOwningThreadHandledTheMessage) {
    RecordingWindow window;
    std::thread::id loopThread;
    {
        QueueThread worker;
        loopThread = worker.thread.get_id();
        EngineMessage withRecord = message(Engine::WM_SMS_SENT);
        withRecord.record = std::make_unique<DataMag::SmsInfoData>();
        EXPECT_TRUE(worker.queue.post(window, message(Engine::WM_PORT_RUN)));
        EXPECT_TRUE(worker.queue.send(window, std::move(withRecord)));
        // Handled in order, on the queue's thread, before send returned.
        EXPECT_EQ(window.ids, (std::vector<int>{Engine::WM_PORT_RUN, Engine::WM_SMS_SENT}));
        EXPECT_EQ(window.thread, loopThread);
        EXPECT_TRUE(window.recordSeen);
    }
}

TEST(MessageQueueTest, WaitPumpingDispatchesWhatArrivesDuringTheWait) {
    RecordingWindow window;
    MessageQueue& own = MessageQueue::current();
    std::thread poster([&] { own.post(window, message(Engine::WM_PORT_RUN)); });
    poster.join();
    ApplicationCore::waitPumping(50);
    EXPECT_EQ(window.ids, std::vector<int>{Engine::WM_PORT_RUN});
    // A wait of 0 dispatches nothing.
    own.post(window, message(Engine::WM_PORT_STATE));
    ApplicationCore::waitPumping(0);
    EXPECT_EQ(window.ids.size(), 1u);
    own.dispatchPending();
    EXPECT_EQ(window.ids.size(), 2u);
}

TEST(MessageQueueTest, SendOnTheQueuesOwnThreadIsHandledDirectly) {
    RecordingWindow window;
    EXPECT_TRUE(MessageQueue::current().send(window, message(Engine::WM_PORT_BOUND)));
    EXPECT_EQ(window.ids, std::vector<int>{Engine::WM_PORT_BOUND});
}

TEST(MessageQueueTest, QuitCutsAWaitShortAndRefusesFurtherMessages) {
    MessageQueue queue;
    RecordingWindow window;
    std::promise<void> waiting;
    std::thread owner([&] {
        const MessageQueue::ThreadBinding binding(queue);
        waiting.set_value();
        queue.pumpFor(10min);
    });
    waiting.get_future().wait();
    queue.quit();
    owner.join(); // the ten minutes were cut short
    EXPECT_FALSE(queue.post(window, message(Engine::WM_PORT_RUN)));
    EXPECT_FALSE(queue.send(window, message(Engine::WM_PORT_RUN)));
    EXPECT_TRUE(window.ids.empty());
}

TEST(MessageQueueTest, SenderIsReleasedWhenTheQueueQuitsUnhandled) {
    MessageQueue nobodyPumps;
    RecordingWindow window;
    auto sent = std::async(std::launch::async,
                           [&] { return nobodyPumps.send(window, message(Engine::WM_PORT_RUN)); });
    nobodyPumps.quit();
    EXPECT_FALSE(sent.get());
    EXPECT_TRUE(window.ids.empty());
}

} // namespace
