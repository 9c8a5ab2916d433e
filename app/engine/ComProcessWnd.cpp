#include "engine/ComProcessWnd.h"

#include "ApplicationCore.h"
#include "corekit/Log.h"
#include "corekit/Utility.h"
#include "engine/ComThread.h"
#include "engine/ComportManager.h"
#include "engine/IncomingHandling.h"
#include "engine/MessageQueue.h"
#include "engine/PortEntry.h"
#include "engine/PortState.h"
#include "engine/codec/AtCommandSender.h"
#include "engine/codec/AtCommands.h"
#include "engine/codec/PduCodec.h"
#include "facade/ComportOp.h"
#include "facade/SmsDataInfoOp.h"
#include "recstore/CADOException.h"

#include <chrono>
#include <cstdio>

namespace Engine {

namespace {

long long tickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Position of the first complete final error line ("ERROR", "+CMS ERROR: n",
// "+CME ERROR: n"), or npos.
std::size_t findErrorResult(std::string_view received) {
    std::size_t lineStart = 0;
    while (lineStart < received.size()) {
        const std::size_t lineEnd = received.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos)
            return std::string_view::npos;
        const std::string_view line = received.substr(lineStart, lineEnd - lineStart);
        if (line == "ERROR" || startsWith(line, "+CMS ERROR:") || startsWith(line, "+CME ERROR:"))
            return lineStart;
        lineStart = lineEnd + 2;
    }
    return std::string_view::npos;
}

enum class Answer { None, Expected, Error };

Answer classifyAnswer(std::string_view received, std::string_view expected) {
    const std::size_t expectedAt = received.find(expected);
    const std::size_t errorAt = findErrorResult(received);
    if (expectedAt == std::string_view::npos && errorAt == std::string_view::npos)
        return Answer::None;
    return expectedAt < errorAt ? Answer::Expected : Answer::Error;
}

// True when the text holds at least one "+CMT:" or "+CDS:" notice and ends
// on a line end right after a complete notice, so nothing is cut if it is
// handled now.
bool holdsCompleteNotices(std::string_view received) {
    constexpr std::string_view kLineEnd = "\r\n";
    if (received.size() < kLineEnd.size() ||
        received.substr(received.size() - kLineEnd.size()) != kLineEnd)
        return false;
    const std::size_t deliver = received.rfind("\r\n+CMT:");
    const std::size_t status = received.rfind("\r\n+CDS:");
    std::size_t last = std::string_view::npos;
    if (deliver != std::string_view::npos)
        last = deliver;
    if (status != std::string_view::npos && (last == std::string_view::npos || status > last))
        last = status;
    if (last == std::string_view::npos)
        return false;
    const std::size_t headerEnd = received.find(kLineEnd, last + kLineEnd.size());
    if (headerEnd == std::string_view::npos)
        return false;
    return received.find(kLineEnd, headerEnd + kLineEnd.size()) != std::string_view::npos;
}

void logCaught(const char* what, int port, const DataMag::CADOException& e) {
    Common::logMessage(std::string(what) + " for comport" + std::to_string(port) +
                           " failed: " + e.getDescription(),
                       Common::LogLevelError);
}

} // namespace

ComProcessWnd::ComProcessWnd(LinkTimings timings) : timings_(timings) {}

ComProcessWnd::~ComProcessWnd() = default;

void ComProcessWnd::bind(ComThread* thread, int portNumber) {
    thread_ = thread;
    portNumber_ = portNumber;
}

PortEntry* ComProcessWnd::portEntry() const {
    if (ComportManager* manager = ComportManager::getSingletonPtr())
        return manager->findPortEntry(portNumber_);
    return nullptr;
}

void ComProcessWnd::handleMessage(EngineMessage& message) {
    if (message.id == WM_PORT_RUN)
        applyRunFlag();
}

bool ComProcessWnd::openPort() {
    PortEntry* entry = portEntry();
    const std::string band = entry ? entry->band() : std::string();
    char line[160];
    std::snprintf(line, sizeof line, "connect comport%d bitpersecond=%s", portNumber_,
                  band.c_str());
    Common::logMessage(line, Common::LogLevelInfo);
    if (portNumber_ <= 0)
        return false;
    const SerialPort::OpenResult result = port_.open(portNumber_, band);
    if (result == SerialPort::OpenResult::Opened)
        return true;
    Common::logMessage("comport" + std::to_string(portNumber_) + " (" +
                           SerialPort::devicePathFor(portNumber_) +
                           ") cannot be opened: " + SerialPort::describe(result),
                       Common::LogLevelWarning);
    thread_->postPortState(int(PortState::OpenFailed), SerialPort::describe(result));
    return false;
}

void ComProcessWnd::closePort() {
    if (port_.isOpen())
        port_.close();
}

bool ComProcessWnd::ending() const {
    return port_.deviceLost() || MessageQueue::current().quitRequested();
}

void ComProcessWnd::sendCommand(std::string_view command) {
    if (sender_)
        sender_->sendCommand(command);
}

bool ComProcessWnd::commandAnswered(std::string_view command, int timeoutMs) {
    sendCommand(command);
    return waitForAnswer(kOkAnswer, timeoutMs);
}

bool ComProcessWnd::waitForAnswer(std::string_view expected, int timeoutMs) {
    // Let the command leave the driver first; the answer's time-out starts after.
    const long long drainUntil = tickMs() + timeoutMs;
    while (port_.pendingOutput() != 0 && !ending() && tickMs() < drainUntil)
        ApplicationCore::waitPumping(static_cast<unsigned>(timings_.drainStepMs));

    std::string collected;
    for (;;) {
        Answer answer = Answer::None;
        const bool finished = port_.waitUntil(
            [&](std::string_view received) {
                answer = classifyAnswer(received, expected);
                return answer != Answer::None;
            },
            timeoutMs);
        if (finished) {
            collected += port_.takeReceived();
            dispatchResponse(collected);
            return answer == Answer::Expected;
        }
        const std::string chunk = port_.takeReceived();
        collected += chunk;
        if (chunk.empty() || ending()) {
            if (!collected.empty())
                dispatchResponse(collected);
            return false;
        }
    }
}

void ComProcessWnd::dispatchResponse(const std::string& text) {
    handleDeliverNotices(text, *this);
    handleStatusNotices(text, *this);
    const std::vector<int> indexes = handleListing(text, *this);
    for (int index : indexes) {
        if (ending())
            return;
        commandAnswered(deleteMessageCommand(index), timings_.deleteMs);
    }
}

bool ComProcessWnd::initModem() {
    if (!commandAnswered(kNewMessageIndicationCommand, timings_.commandMs)) {
        closePort();
        return false;
    }
    port_.takeReceived();
    if (!commandAnswered(messageFormatCommand(kPduMode), timings_.commandMs)) {
        closePort();
        return false;
    }
    port_.takeReceived();
    const bool answered = commandAnswered(kServiceCentreQueryCommand, timings_.commandMs) &&
                          commandAnswered(kSerialNumberQueryCommand, timings_.commandMs) &&
                          commandAnswered(listMessagesCommand(kListRead), timings_.listingMs) &&
                          commandAnswered(listMessagesCommand(kListUnread), timings_.listingMs);
    if (!answered)
        closePort();
    return answered;
}

ComProcessWnd::SendOutcome ComProcessWnd::submit(DataMag::SmsInfoData& record) {
    const std::string joined = encodeSubmitPdus(record.Mobile, record.Message, portNumber_);
    bool anyAccepted = false;
    for (const std::string& pdu : Common::Utility::splite(joined, ",")) {
        if (pdu.empty())
            continue;
        if (ending())
            return SendOutcome::CutOff;
        sendCommand(sendMessageCommand(submitLength(pdu)));
        if (!waitForAnswer(kPduPromptAnswer, timings_.promptMs)) {
            if (ending())
                return SendOutcome::CutOff;
            continue; // the remaining parts still go out
        }
        port_.discardPending();
        if (sender_)
            sender_->sendPdu(pdu);
        if (waitForAnswer(kOkAnswer, timings_.submitMs))
            anyAccepted = true;
        else if (ending())
            return SendOutcome::CutOff;
    }
    return anyAccepted ? SendOutcome::Sent : SendOutcome::Failed;
}

bool ComProcessWnd::sendMessage(DataMag::SmsInfoData& record) {
    return submit(record) == SendOutcome::Sent;
}

void ComProcessWnd::pollStoredMessages() {
    commandAnswered(listMessagesCommand(kListUnread), timings_.listingMs);
    if (!ending())
        commandAnswered(listMessagesCommand(kListRead), timings_.listingMs);
}

bool ComProcessWnd::claim(DataMag::SmsInfoData& record) {
    try {
        return SmsDataInfoOp::getSingleton().claimSmsData(record, portNumber_) == 1;
    } catch (const DataMag::CADOException& e) {
        logCaught("claiming a message", portNumber_, e);
        return false;
    }
}

void ComProcessWnd::recordOutcome(DataMag::SmsInfoData& record, bool sent) {
    record.DataType = sent ? DataMag::SmsSent : DataMag::SmsFailed;
    if (PortEntry* entry = portEntry())
        (sent ? entry->successCount : entry->failCount).fetch_add(1);
    if (thread_)
        thread_->postSendResult(record, sent);
    try {
        SmsDataInfoOp::getSingleton().updateSmsDataStatus(record.ID, record.DataType, true);
        if (sent)
            ComportOp::getSingleton().addSucessCount(portNumber_);
        else
            ComportOp::getSingleton().addFailCount(portNumber_);
    } catch (const DataMag::CADOException& e) {
        logCaught("recording a send result", portNumber_, e);
    }
}

int ComProcessWnd::intervalMs() const {
    const PortEntry* entry = portEntry();
    int speed = entry ? entry->speed.load() : 0;
    if (speed <= 0)
        speed = 100;
    return timings_.hourMs / speed;
}

void ComProcessWnd::pace(long long startMs, int interval) {
    while (!ending() && tickMs() < startMs + interval)
        ApplicationCore::waitPumping(static_cast<unsigned>(timings_.pacingStepMs));
}

void ComProcessWnd::idle() {
    // Replies and reports that come in meanwhile are handled at once, so the
    // window shows them live rather than after the next listing.
    const long long until = tickMs() + timings_.idleMs;
    for (;;) {
        const long long left = until - tickMs();
        // A false wait is the end of the idle time, an unplug or shutdown.
        if (left <= 0 || !port_.waitUntil(holdsCompleteNotices, static_cast<int>(left)))
            return;
        dispatchResponse(port_.takeReceived());
    }
}

void ComProcessWnd::handleUnreadNotices() {
    if (!port_.isOpen())
        return;
    const std::string unread = port_.takeReceived();
    if (unread.empty())
        return;
    // Listed SIM messages are left alone here: they stay on the SIM for the next run.
    handleDeliverNotices(unread, *this);
    handleStatusNotices(unread, *this);
}

void ComProcessWnd::reportLostDevice() {
    Common::logMessage("comport" + std::to_string(portNumber_) + " (" + port_.devicePath() +
                           ") is gone (" + port_.lostReason() + "); sending stopped",
                       Common::LogLevelError);
    thread_->postPortState(int(PortState::DeviceGone), port_.lostReason());
}

void ComProcessWnd::runSendLoop() {
    if (!openPort())
        return;
    sender_ = std::make_unique<AtCommandSender>(port_);
    // Set before initialising, so a stop request during initialisation counts.
    running_ = true;
    if (!initModem()) {
        if (port_.deviceLost())
            reportLostDevice();
        else
            thread_->postPortState(int(PortState::InitFailed), "init");
        return;
    }
    while (running_ && !ending()) {
        const long long start = tickMs();
        const int interval = intervalMs();
        DataMag::SmsInfoData record;
        if (claim(record)) {
            const SendOutcome outcome = submit(record);
            // A send cut off by an unplug or by shutdown is recorded as failed.
            recordOutcome(record, outcome == SendOutcome::Sent);
            pace(start, interval);
        } else {
            idle();
        }
        if (ending())
            break;
        pollStoredMessages();
    }
    handleUnreadNotices();
    if (port_.deviceLost()) {
        running_ = false;
        reportLostDevice();
    }
    closePort();
}

void ComProcessWnd::applyRunFlag() {
    PortEntry* entry = portEntry();
    if (!entry || !thread_)
        return;
    if (entry->runFlag.load() != 0) {
        if (loopActive_)
            return;
        thread_->postPortState(2);
        loopActive_ = true;
        runSendLoop();
        loopActive_ = false;
        thread_->postPortState(1);
    } else {
        thread_->postPortState(1);
        running_ = false;
    }
}

} // namespace Engine
