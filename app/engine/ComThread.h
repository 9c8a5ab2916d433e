#pragma once

#include "engine/ComProcessWnd.h"
#include "engine/EngineMessage.h"
#include "engine/LinkTimings.h"
#include "engine/MessageQueue.h"
#include "recstore/Records.h"

#include <atomic>
#include <thread>

namespace Engine {

class MainWindowSink;
struct PortEntry;

// The worker thread of one port: hosts the port's modem link, binds itself to
// the first free port entry when it starts, and carries the link's messages
// to the main window. Created stopped; start() runs it; the destructor stops
// and joins it.
class ComThread {
public:
    // notifyWindow may be null: the engine's messages are then dropped.
    explicit ComThread(MainWindowSink* notifyWindow, LinkTimings timings = {});
    ~ComThread();
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;

    void start();
    // Tells the thread to quit: a running send loop ends at once, waits in
    // progress are cut short. Does not wait; join() does.
    void requestStop();
    void join();

    // WM_PORT_RUN for the link; false when the thread has quit.
    bool postRunRequest();
    // WM_QUEUE_WAKE for the link: new waiting rows, an idle wait ends now.
    bool postQueueWake();

    // Messages to the main window. Each record goes out as a copy the message owns.
    void postSendResult(const DataMag::SmsInfoData& record, bool sent);
    void postStatusReport(const DataMag::SmsStatus& status);
    void postReply(const DataMag::ReplyMessage& reply);
    void postPortState(int state, std::string reason = {});
    void postDeliveryChange(const DeliveryNotice& notice);
    void postHealth(const HealthNotice& notice);

    PortEntry* portEntry() const { return entry_.load(); }
    MainWindowSink* notifyWindow() const { return notifyWindow_; }

private:
    void threadMain();
    void bindToFreeEntry();
    void notify(EngineMessage message);

    MainWindowSink* notifyWindow_;
    MessageQueue queue_;
    ComProcessWnd link_;
    std::atomic<PortEntry*> entry_{nullptr};
    std::thread thread_;
};

} // namespace Engine
