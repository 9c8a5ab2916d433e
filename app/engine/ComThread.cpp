/*
 * Runs one port's modem link on a thread of its own. The thread first binds itself to a free entry
 * of the port table, then serves its message queue until told to quit. Requests for the link go in
 * through that queue from other threads; results, reports and state changes go out to the main
 * window as messages carrying the port entry. The entry pointer is atomic because both sides read
 * it, and it stays null until binding succeeds.
 */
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
    // The quit has to come before the join, or the join would wait on a queue that keeps running.
    requestStop();
    join();
}

void ComThread::start() {
    // A thread that has finished stays joinable until join() is called, so a second start before
    // that does nothing.
    if (!thread_.joinable())
        thread_ = std::thread([this] { threadMain(); });
}

void ComThread::requestStop() {
    queue_.quit();
}

void ComThread::join() {
    // A thread that joins itself gets a std::system_error, so a call from the worker's own thread
    // returns without waiting.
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
    // Held from the search to the store below: takeUnboundEntry only looks for a null thread
    // pointer, so without the lock two starting workers could pick the same entry.
    std::lock_guard lock(manager->portTableLock());
    PortEntry* entry = manager->takeUnboundEntry();
    if (!entry)
        return;
    // From here requestRun can find this worker and post to it, even before link_.bind below has
    // run; the request waits in the queue meanwhile.
    entry->thread.store(this);
    entry_.store(entry);
    link_.bind(this, entry->portNumber);
    if (notifyWindow_) {
        EngineMessage bound;
        bound.id = WM_PORT_BOUND;
        bound.entry = entry;
        // portTableLock is still held during this send, so the handler of WM_PORT_BOUND must not
        // wait for it.
        notifyWindow_->sendMessage(std::move(bound));
    }
}

bool ComThread::postRunRequest() {
    EngineMessage run;
    run.id = WM_PORT_RUN;
    return queue_.post(link_, std::move(run));
}

bool ComThread::postQueueWake() {
    EngineMessage wake;
    wake.id = WM_QUEUE_WAKE;
    return queue_.post(link_, std::move(wake));
}

namespace {

// A message built with its record in place: assigning a record to a message
// after the fact makes g++ 12's optimiser warn about the variant's storage.
EngineMessage recordMessage(int id, PortEntry* entry, MessageRecord record) {
    return EngineMessage{id, 0, entry, std::string(), std::move(record)};
}

} // namespace

void ComThread::notify(EngineMessage message) {
    if (notifyWindow_)
        notifyWindow_->postMessage(std::move(message));
}

void ComThread::postSendResult(const DataMag::SmsInfoData& record, bool sent) {
    notify(recordMessage(sent ? WM_SMS_SENT : WM_SMS_FAILED, portEntry(),
                         std::make_unique<DataMag::SmsInfoData>(record)));
}

void ComThread::postStatusReport(const DataMag::SmsStatus& status) {
    auto copy = std::make_unique<DataMag::SmsStatus>(status);
    // Only the copy loses its ID; the caller's record keeps it, and a QueueID set by
    // matchStatusReport travels along.
    copy->ID = -1;
    // wParam stays 0; the entry only names the port.
    notify(recordMessage(WM_STATUS_REPORT, portEntry(), std::move(copy)));
}

void ComThread::postReply(const DataMag::ReplyMessage& reply) {
    notify(recordMessage(WM_REPLY_RECEIVED, portEntry(),
                         std::make_unique<DataMag::ReplyMessage>(reply)));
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
    notify(
        recordMessage(WM_DELIVERY_CHANGED, portEntry(), std::make_unique<DeliveryNotice>(notice)));
}

void ComThread::postHealth(const HealthNotice& notice) {
    notify(recordMessage(WM_MODEM_HEALTH, portEntry(), std::make_unique<HealthNotice>(notice)));
}

} // namespace Engine
