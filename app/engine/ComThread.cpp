#include "engine/ComThread.h"

#include "corekit/Log.h"
#include "engine/ComportManager.h"
#include "engine/PortEntry.h"

#include <exception>
#include <mutex>

namespace Engine {

ComThread::ComThread(MainWindowSink* notifyWindow, LinkTimings timings)
    : notifyWindow_(notifyWindow), link_(timings) {}

ComThread::~ComThread() {
    requestStop();
    join();
}

void ComThread::start() {
    if (!thread_.joinable())
        thread_ = std::thread([this] { threadMain(); });
}

void ComThread::requestStop() {
    queue_.quit();
}

void ComThread::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void ComThread::threadMain() {
    const MessageQueue::ThreadBinding binding(queue_);
    try {
        bindToFreeEntry();
        queue_.run();
    } catch (const std::exception& e) {
        // Ending the thread quietly would leave the port looking alive.
        Common::logMessage(std::string("port worker ended by an error: ") + e.what(),
                           Common::LogLevelError);
        queue_.quit(); // start requests are refused from now on, not lost
        if (portEntry())
            postPortState(1);
    }
}

void ComThread::bindToFreeEntry() {
    ComportManager* manager = ComportManager::getSingletonPtr();
    if (!manager)
        return;
    std::lock_guard lock(manager->portTableLock());
    PortEntry* entry = manager->takeUnboundEntry();
    if (!entry)
        return;
    entry->thread.store(this);
    entry_.store(entry);
    link_.bind(this, entry->portNumber);
    if (notifyWindow_) {
        EngineMessage bound;
        bound.id = WM_PORT_BOUND;
        bound.entry = entry;
        notifyWindow_->sendMessage(std::move(bound));
    }
}

bool ComThread::postRunRequest() {
    EngineMessage run;
    run.id = WM_PORT_RUN;
    return queue_.post(link_, std::move(run));
}

void ComThread::notify(EngineMessage message) {
    if (notifyWindow_)
        notifyWindow_->postMessage(std::move(message));
}

void ComThread::postSendResult(const DataMag::SmsInfoData& record, bool sent) {
    EngineMessage message;
    message.id = sent ? WM_SMS_SENT : WM_SMS_FAILED;
    message.entry = portEntry();
    message.record = std::make_unique<DataMag::SmsInfoData>(record);
    notify(std::move(message));
}

void ComThread::postStatusReport(const DataMag::SmsStatus& status) {
    auto copy = std::make_unique<DataMag::SmsStatus>(status);
    copy->ID = -1;
    EngineMessage message;
    message.id = WM_STATUS_REPORT;
    message.entry = portEntry(); // wParam stays 0; the entry only names the port
    message.record = std::move(copy);
    notify(std::move(message));
}

void ComThread::postReply(const DataMag::ReplyMessage& reply) {
    EngineMessage message;
    message.id = WM_REPLY_RECEIVED;
    message.entry = portEntry();
    message.record = std::make_unique<DataMag::ReplyMessage>(reply);
    notify(std::move(message));
}

void ComThread::postPortState(int state, std::string reason) {
    EngineMessage message;
    message.id = WM_PORT_STATE;
    message.wParam = state;
    message.reason = std::move(reason);
    message.entry = portEntry();
    notify(std::move(message));
}

void ComThread::postDeliveryChange(const DeliveryNotice& notice) {
    EngineMessage message;
    message.id = WM_DELIVERY_CHANGED;
    message.entry = portEntry();
    message.record = std::make_unique<DeliveryNotice>(notice);
    notify(std::move(message));
}

void ComThread::postHealth(const HealthNotice& notice) {
    EngineMessage message;
    message.id = WM_MODEM_HEALTH;
    message.entry = portEntry();
    message.record = std::make_unique<HealthNotice>(notice);
    notify(std::move(message));
}

} // namespace Engine
