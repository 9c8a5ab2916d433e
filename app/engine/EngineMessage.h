#pragma once

#include "recstore/Records.h"

#include <memory>
#include <string>
#include <variant>

namespace Engine {

struct PortEntry;

// Message numbers between the engine's threads and the main window.
enum MessageId : int {
    WM_PORT_RUN = 1025,       // page -> link: apply the entry's run flag
    WM_PORT_STATE = 1026,     // link -> main window: wParam 2 starting, 1 stopped
    WM_PORT_BOUND = 1027,     // thread -> main window (sent): entry bound
    WM_SMS_FAILED = 1029,     // link -> main window: entry + SmsInfoData copy
    WM_SMS_SENT = 1030,       // link -> main window: entry + SmsInfoData copy
    WM_STATUS_REPORT = 1031,  // link -> main window: SmsStatus copy
    WM_REPLY_RECEIVED = 1032, // link -> main window: ReplyMessage copy
};

const char* messageName(int id);

// The record copy a message carries; the message owns it, so it is freed after
// use whether or not a page took it.
using MessageRecord =
    std::variant<std::monostate, std::unique_ptr<DataMag::SmsInfoData>,
                 std::unique_ptr<DataMag::SmsStatus>, std::unique_ptr<DataMag::ReplyMessage>>;

struct EngineMessage {
    int id = 0;
    long wParam = 0;            // WM_PORT_STATE: 1 or 2; otherwise 0
    PortEntry* entry = nullptr; // the port entry the message concerns, if any
    std::string reason;         // WM_PORT_STATE: why the port is in trouble, if it is
    MessageRecord record;

    const DataMag::SmsInfoData* sms() const;
    const DataMag::SmsStatus* status() const;
    const DataMag::ReplyMessage* reply() const;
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

// One line for a message: its name, the port and a summary of its record,
// texts quoted with CR, LF, quotes and backslashes escaped.
std::string describeMessage(const EngineMessage& message);

} // namespace Engine
