#pragma once

#include "engine/EngineNotices.h"
#include "engine/PortState.h"
#include "recstore/Records.h"

#include <memory>
#include <string>
#include <variant>

namespace Engine {

struct PortEntry;

// Message numbers between the engine's threads and the main window.
enum MessageId : int {
    WM_PORT_RUN = 1025,         // page -> link: apply the entry's run flag
    WM_PORT_STATE = 1026,       // link -> main window: wParam 2 starting, 1 stopped
    WM_PORT_BOUND = 1027,       // thread -> main window (sent): entry bound
    WM_SMS_FAILED = 1029,       // link -> main window: entry + SmsInfoData copy
    WM_SMS_SENT = 1030,         // link -> main window: entry + SmsInfoData copy
    WM_STATUS_REPORT = 1031,    // link -> main window: SmsStatus copy
    WM_REPLY_RECEIVED = 1032,   // link -> main window: ReplyMessage copy
    WM_DELIVERY_CHANGED = 1033, // link -> main window: DeliveryNotice of a queue row
    WM_MODEM_HEALTH = 1034,     // link -> main window: HealthNotice when it changed
    WM_QUEUE_WAKE = 1040,       // host watch -> link: new waiting rows were queued
};

// What the main window does with a message besides handing its record to the
// live page of the record's type.
enum class PortRowAction { None, Add, Refresh };

// One row per message: adding a message is one number above and one row in
// the table of EngineMessage.cpp; the window, ostrel-smsd and the tests read
// the table.
struct MessageTraits {
    MessageId id;
    const char* name;
    PortRowAction portRow;
};

// The row of id; nullptr for a number that is no engine message.
const MessageTraits* messageTraits(int id);
// The message's name, "WM_UNKNOWN" for a number that is no engine message.
const char* messageName(int id);

// The record copy a message carries; the message owns it, so it is freed after
// use whether or not a page took it.
using MessageRecord =
    std::variant<std::monostate, std::unique_ptr<DataMag::SmsInfoData>,
                 std::unique_ptr<DataMag::SmsStatus>, std::unique_ptr<DataMag::ReplyMessage>,
                 std::unique_ptr<DeliveryNotice>, std::unique_ptr<HealthNotice>>;

struct EngineMessage {
    int id = 0;
    long wParam = 0;            // WM_PORT_STATE: a PortState; otherwise 0
    PortEntry* entry = nullptr; // the port entry the message concerns, if any
    std::string reason;         // WM_PORT_STATE: why the port is in trouble, if it is
    MessageRecord record;

    const DataMag::SmsInfoData* sms() const;
    const DataMag::SmsStatus* status() const;
    const DataMag::ReplyMessage* reply() const;
    const DeliveryNotice* delivery() const;
    const HealthNotice* health() const;
};

// "The main window" as the engine sees it. The Qt window queues onto its own
// thread, ostrel-smsd prints, tests record.
class MainWindowSink {
public:
    virtual ~MainWindowSink() = default;
    // Returns at once; the receiver handles the message later on its own thread.
    virtual void postMessage(EngineMessage message) = 0;
    // Returns after the receiver has handled the message.
    virtual void sendMessage(EngineMessage message) = 0;
};

// The state a WM_PORT_STATE message reports.
inline PortState portStateOf(const EngineMessage& message) {
    return static_cast<PortState>(message.wParam);
}

// The window's part in a port's state, for every receiver of engine messages:
// a WM_PORT_STATE message sets its entry's run flag by runFlagFor(); any
// other message leaves it.
void followPortState(const EngineMessage& message);

// One line for a message: its name, the port and a summary of its record,
// texts quoted with CR, LF, quotes and backslashes escaped.
std::string describeMessage(const EngineMessage& message);

} // namespace Engine
