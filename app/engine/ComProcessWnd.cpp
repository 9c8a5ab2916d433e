#include "engine/ComProcessWnd.h"

#include "ApplicationCore.h"
#include "corekit/Log.h"
#include "corekit/Utility.h"
#include "engine/ComThread.h"
#include "engine/ComportManager.h"
#include "engine/DeliveryTracking.h"
#include "engine/Destination.h"
#include "engine/HostWatch.h"
#include "engine/IncomingHandling.h"
#include "engine/MessageQueue.h"
#include "engine/PortEntry.h"
#include "engine/PortState.h"
#include "engine/ReceivedText.h"
#include "engine/codec/AtCommandSender.h"
#include "engine/codec/AtCommands.h"
#include "engine/codec/PduCodec.h"
#include "facade/CampaignOp.h"
#include "facade/ComportOp.h"
#include "facade/DeliveryOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SystemSettingOp.h"
#include "recstore/CADOException.h"

#include <algorithm>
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

enum class AnswerKind { None, Expected, Error };

struct Answer {
    AnswerKind kind = AnswerKind::None;
    std::size_t end = 0; // just past the answer
};

Answer classifyAnswer(std::string_view received, std::string_view expected) {
    const std::size_t expectedAt = received.find(expected);
    const std::size_t errorAt = findErrorResult(received);
    if (expectedAt == std::string_view::npos && errorAt == std::string_view::npos)
        return {};
    if (expectedAt < errorAt)
        return {AnswerKind::Expected, expectedAt + expected.size()};
    return {AnswerKind::Error, received.find("\r\n", errorAt) + 2};
}

// The longest pacing pause a sent message's outcome is held through, for the
// next claim to write; past it the outcome is written before the pause.
constexpr long long kHoldThroughPauseMs = 50;

// How long an ESC before initialisation may take to be answered.
constexpr int kEscapeAnswerMs = 300;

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
    else if (message.id == WM_QUEUE_WAKE)
        queueWoken_ = true;
}

bool ComProcessWnd::openPort() {
    return openDevice() == SerialPort::OpenResult::Opened;
}

SerialPort::OpenResult ComProcessWnd::openDevice() {
    PortEntry* entry = portEntry();
    const std::string band = entry ? entry->band() : std::string();
    char line[160];
    std::snprintf(line, sizeof line, "connect comport%d bitpersecond=%s", portNumber_,
                  band.c_str());
    Common::logMessage(line, Common::LogLevelInfo);
    if (portNumber_ <= 0)
        return SerialPort::OpenResult::Missing;
    const SerialPort::OpenResult result = port_.open(portNumber_, band);
    if (result == SerialPort::OpenResult::Opened)
        return result;
    Common::logMessage("comport" + std::to_string(portNumber_) + " (" +
                           SerialPort::devicePathFor(portNumber_) +
                           ") cannot be opened: " + SerialPort::describe(result),
                       Common::LogLevelWarning);
    return result;
}

void ComProcessWnd::closePort() {
    if (port_.isOpen())
        port_.close();
}

bool ComProcessWnd::ending() const {
    // A written submit waits for its final answer through a quit request.
    return port_.deviceLost() || (!holdingAnswer_ && MessageQueue::current().quitRequested());
}

bool ComProcessWnd::stopping() const {
    return !running_ || port_.deviceLost() || MessageQueue::current().quitRequested();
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

    // What the last wait left (an unfinished notice) counts as old text here.
    std::size_t seen = port_.peekReceived().size();
    for (;;) {
        Answer answer;
        const bool finished = port_.waitUntil(
            [&](std::string_view received) {
                answer = classifyAnswer(received, expected);
                return answer.kind != AnswerKind::None;
            },
            timeoutMs);
        if (finished) {
            // A part's reference is kept before the answer's text is handed on,
            // so a report that came with it already finds the part.
            if (answer.kind == AnswerKind::Expected && onExpectedAnswer_)
                onExpectedAnswer_(std::string(port_.peekReceived().substr(0, answer.end)));
            lastAnswer_ = handOnReceived(answer.end);
            return answer.kind == AnswerKind::Expected;
        }
        const std::size_t received = port_.peekReceived().size();
        if (received == seen || ending()) {
            lastAnswer_ = handOnReceived(0);
            return false;
        }
        seen = received;
    }
}

std::string ComProcessWnd::handOnReceived(std::size_t answerEnd) {
    const std::string_view received = port_.peekReceived();
    const ReceivedSplit split = splitReceived(received, answerEnd);
    const std::string handed = port_.takeReceived(split.handUpTo, split.keepFrom);
    if (!handed.empty())
        dispatchResponse(handed);
    return handed;
}

void ComProcessWnd::dispatchResponse(const std::string& text) {
    simListing_.noteReceived(text);
    std::vector<int> indexes = handleDeliverNotices(text, *this);
    handleStatusNotices(text, *this);
    const std::vector<int> listed = handleListing(text, *this);
    indexes.insert(indexes.end(), listed.begin(), listed.end());
    for (int index : indexes) {
        if (ending())
            return;
        commandAnswered(deleteMessageCommand(index), timings_.deleteMs);
    }
}

bool ComProcessWnd::initStep(std::string_view command, int timeoutMs) {
    if (commandAnswered(command, timeoutMs))
        return true;
    if (!ending()) {
        std::string answer = lastAnswer_;
        std::replace(answer.begin(), answer.end(), '\r', ' ');
        std::replace(answer.begin(), answer.end(), '\n', ' ');
        initProblem_ = std::string(command) + " answered " +
                       (answer.empty() ? std::string("nothing") : "\"" + answer + "\"");
        // Logged by the retry, once per change of the problem.
    }
    return false;
}

bool ComProcessWnd::initModem() {
    initProblem_.clear();
    // A modem left waiting for a PDU after "> " (a killed program, a cut line)
    // takes ESC as "abandon the message"; otherwise it is a harmless byte.
    port_.write(std::string_view("\x1b", 1));
    // A modem in the prompt answers at once; one that was not stays silent.
    // Notices the modem sent before the port opened are handed on, not dropped.
    std::size_t escapeAnswerEnd = 0;
    port_.waitUntil(
        [&](std::string_view received) {
            const std::size_t at = received.find(kOkAnswer);
            if (at == std::string_view::npos)
                return false;
            escapeAnswerEnd = at + kOkAnswer.size();
            return true;
        },
        std::min(timings_.commandMs, kEscapeAnswerMs));
    handOnReceived(escapeAnswerEnd);
    if (!initStep(kNewMessageIndicationCommand, timings_.commandMs)) {
        closePort();
        return false;
    }
    if (!initStep(messageFormatCommand(kPduMode), timings_.commandMs)) {
        closePort();
        return false;
    }
    const bool answered = initStep(kServiceCentreQueryCommand, timings_.commandMs) &&
                          initStep(kSerialNumberQueryCommand, timings_.commandMs) &&
                          initStep(listMessagesCommand(kListRead), timings_.listingMs) &&
                          initStep(listMessagesCommand(kListUnread), timings_.listingMs);
    if (!answered)
        closePort();
    return answered;
}

ComProcessWnd::SendResult ComProcessWnd::submit(DataMag::SmsInfoData& record) {
    const std::string joined = encodeSubmitPdus(
        record.Mobile, record.Message, [this] { return nextConcatReference(portNumber_); },
        submitOptionsFromSettings());
    std::vector<std::string> parts;
    for (std::string& pdu : Common::Utility::splite(joined, ","))
        if (!pdu.empty())
            parts.push_back(std::move(pdu));
    numberRefused_ = parts.empty();
    if (parts.empty())
        return {SendOutcome::Failed, "not encodable"};
    std::size_t accepted = 0;
    // Before anything is written a stop leaves the message untouched; after
    // a part was accepted it is cut off, so it counts as interrupted.
    auto cutOff = [&] {
        return SendResult{accepted == 0 ? SendOutcome::NotStarted : SendOutcome::Interrupted,
                          accepted == 0 ? "" : "interrupted"};
    };
    const int partCount = static_cast<int>(parts.size());
    int partNumber = 0;
    for (const std::string& pdu : parts) {
        ++partNumber;
        if (stopping())
            return cutOff();
        sendCommand(sendMessageCommand(submitLength(pdu)));
        if (!waitForAnswer(kPduPromptAnswer, timings_.promptMs)) {
            if (stopping())
                return cutOff();
            return {accepted == 0 ? SendOutcome::Failed : SendOutcome::Interrupted,
                    "no prompt for part " + std::to_string(accepted + 1)};
        }
        if (sender_)
            sender_->sendPdu(pdu);
        // The PDU is out: its final answer is awaited even through a quit,
        // bounded by the submit time-out.
        holdingAnswer_ = true;
        port_.setHoldThroughQuit(true);
        onExpectedAnswer_ = [&](const std::string& answer) {
            noteSentPart(*this, record, partNumber, partCount, answer);
        };
        const bool ok = waitForAnswer(kOkAnswer, timings_.submitMs);
        onExpectedAnswer_ = nullptr;
        holdingAnswer_ = false;
        port_.setHoldThroughQuit(false);
        if (ok) {
            ++accepted;
            continue;
        }
        if (port_.deviceLost() || lastAnswer_.find("ERROR") == std::string::npos)
            return {SendOutcome::Interrupted, "interrupted"}; // no final answer: unknown
        std::string answer = lastAnswer_;
        answer.erase(std::remove_if(answer.begin(), answer.end(),
                                    [](char ch) { return ch == '\r' || ch == '\n'; }),
                     answer.end());
        return {accepted == 0 ? SendOutcome::Failed : SendOutcome::Interrupted,
                accepted == 0 ? answer : "interrupted"};
    }
    return {SendOutcome::Sent, ""};
}

bool ComProcessWnd::sendMessage(DataMag::SmsInfoData& record) {
    return submit(record).outcome == SendOutcome::Sent;
}

void ComProcessWnd::pollStoredMessages() {
    if (!simListing_.due())
        return;
    writeHeldOutcome();
    // Reset first: a "+CMTI" during the listing asks for the next one.
    simListing_.listed();
    commandAnswered(listMessagesCommand(kListUnread), timings_.listingMs);
    if (!ending())
        commandAnswered(listMessagesCommand(kListRead), timings_.listingMs);
}

bool ComProcessWnd::claim(DataMag::SmsInfoData& record) {
    // An outcome the database did not take is settled first.
    if (!databaseProblem_.empty())
        return false;
    try {
        SmsDataInfoOp& queue = SmsDataInfoOp::getSingleton();
        for (;;) {
            const DataMag::RetryFilter filter =
                CampaignOp::withCampaignRules(RetryScheduler::claimFilter(othersCanSend()));
            int claimed = 0;
            if (heldOutcome_) {
                // The last message's outcome goes in the claim's transaction.
                heldOutcome_->parts = takeSentParts();
                DataMag::DeliveryChange delivery;
                try {
                    claimed =
                        queue.finishAndClaim(*heldOutcome_, &delivery, record, portNumber_, filter);
                } catch (const DataMag::CADOException& e) {
                    // Neither was written: the outcome waits for the database.
                    unrecorded_ = std::move(heldOutcome_);
                    heldOutcome_.reset();
                    noteDatabaseProblem("recording a send result", e.getDescription());
                    return false;
                }
                heldOutcome_.reset();
                postDeliveryChange(*this, delivery);
            } else {
                claimed = queue.claimSmsData(record, portNumber_, filter);
            }
            if (claimed != 1)
                return false;
            if (record.DataType == DataMag::SmsFailed) {
                // The number opted out: the claim failed the row instead.
                Common::logMessage("comport" + std::to_string(portNumber_) + ": message " +
                                       std::to_string(record.ID) + " to \"" + record.Mobile +
                                       "\" not sent: the number is on the blacklist",
                                   Common::LogLevelInfo);
                if (thread_)
                    thread_->postSendResult(record, false);
                if (stopping())
                    return false;
                continue;
            }
            if (isValidDestination(record.Mobile))
                return true;
            // Never handed to the modem: failed at once, and the next one taken.
            Common::logMessage("comport" + std::to_string(portNumber_) + ": message " +
                                   std::to_string(record.ID) + " to \"" + record.Mobile +
                                   "\" failed: the number is not valid",
                               Common::LogLevelWarning);
            queue.finishSmsData(record.ID, DataMag::SmsFailed, portNumber_, "号码无效", false);
            record.DataType = DataMag::SmsFailed;
            record.FailReason = "号码无效";
            if (thread_)
                thread_->postSendResult(record, false);
            if (stopping())
                return false;
        }
    } catch (const DataMag::CADOException& e) {
        noteDatabaseProblem("claiming a message", e.getDescription());
        return false;
    }
}

void ComProcessWnd::recordOutcome(DataMag::SmsInfoData& record, const SendResult& result) {
    try {
        if (result.outcome == SendOutcome::NotStarted) {
            // Nothing was written: the message goes back to the queue as it was.
            saveSentParts(*this);
            SmsDataInfoOp::getSingleton().releaseSmsData(record.ID);
            return;
        }
    } catch (const DataMag::CADOException& e) {
        // Still in flight for this process: handed back once the database answers.
        noteDatabaseProblem("handing back a message", e.getDescription());
        return;
    }
    const bool sent = result.outcome == SendOutcome::Sent;
    record.DataType = sent ? DataMag::SmsSent : DataMag::SmsFailed;
    record.SentPort = portNumber_;
    record.FailReason = result.reason;
    if (!sent)
        Common::logMessage("comport" + std::to_string(portNumber_) + ": message " +
                               std::to_string(record.ID) + " failed: " + result.reason,
                           Common::LogLevelWarning);
    if (PortEntry* entry = portEntry())
        (sent ? entry->successCount : entry->failCount).fetch_add(1);
    if (thread_)
        thread_->postSendResult(record, sent);
    heldOutcome_ =
        DataMag::SmsOutcome{record.ID, record.DataType, portNumber_, result.reason, true, {}};
    // A failure is written at once: a retry or a health check follows it.
    if (!sent)
        writeHeldOutcome();
}

void ComProcessWnd::writeHeldOutcome() {
    if (!heldOutcome_)
        return;
    DataMag::SmsOutcome held = std::move(*heldOutcome_);
    heldOutcome_.reset();
    // The accepted parts' references are written with the outcome.
    held.parts = takeSentParts();
    try {
        DataMag::DeliveryChange delivery;
        SmsDataInfoOp::getSingleton().finishSmsData(held.id, held.dataType, held.sentPort,
                                                    held.failReason, held.countAttempt, held.parts,
                                                    &delivery);
        postDeliveryChange(*this, delivery);
    } catch (const DataMag::CADOException& e) {
        // Kept and written before the next claim, so a message the modem
        // accepted is not left in flight (and later shown interrupted).
        unrecorded_ = std::move(held);
        noteDatabaseProblem("recording a send result", e.getDescription());
    }
}

bool ComProcessWnd::settleWithDatabase() {
    try {
        SmsDataInfoOp& queue = SmsDataInfoOp::getSingleton();
        if (unrecorded_) {
            // A finish whose answer was lost may have been written already.
            if (queue.isInFlight(unrecorded_->id)) {
                DataMag::DeliveryChange delivery;
                queue.finishSmsData(unrecorded_->id, unrecorded_->dataType, unrecorded_->sentPort,
                                    unrecorded_->failReason, unrecorded_->countAttempt,
                                    unrecorded_->parts, &delivery);
                postDeliveryChange(*this, delivery);
            }
            unrecorded_.reset();
        }
        // The port holds no claimed row here: any row in flight for it and
        // this process is a claim whose answer the failure swallowed.
        queue.releaseLostClaims(portNumber_);
    } catch (const DataMag::CADOException& e) {
        noteDatabaseProblem("waiting for the database", e.getDescription());
        return false;
    }
    Common::logMessage("comport" + std::to_string(portNumber_) +
                           ": the database answers again; sending resumes",
                       Common::LogLevelInfo);
    databaseProblem_.clear();
    postState(PortState::Running, {});
    return true;
}

void ComProcessWnd::noteDatabaseProblem(const std::string& what, const std::string& description) {
    if (databaseProblem_.empty()) {
        databasePauseMs_ = timings_.reconnectFirstMs;
        postState(PortState::Retrying, {});
    }
    const std::string problem = what + ": " + description;
    if (problem != databaseProblem_)
        Common::logMessage("comport" + std::to_string(portNumber_) + ": the database failed " +
                               problem + "; the port waits for it, retrying every " +
                               std::to_string(databasePauseMs_ / 1000) + " s up to " +
                               std::to_string(timings_.reconnectMaxMs / 1000) + " s",
                           Common::LogLevelError);
    databaseProblem_ = problem;
}

int ComProcessWnd::intervalMs() const {
    const PortEntry* entry = portEntry();
    int speed = entry ? entry->speed.load() : 0;
    if (speed <= 0)
        speed = 100;
    return timings_.hourMs / speed;
}

void ComProcessWnd::pace(long long startMs) {
    // A held outcome waits through a pause too short to notice; a longer
    // one is not spent with the message still in flight.
    if (tickMs() + kHoldThroughPauseMs < startMs + intervalMs())
        writeHeldOutcome();
    // The interval is read on every step, so a speed changed meanwhile
    // counts for the wait already under way.
    for (;;) {
        const long long left = startMs + intervalMs() - tickMs();
        if (ending() || left <= 0)
            return;
        ApplicationCore::waitPumping(
            static_cast<unsigned>(std::min<long long>(left, std::max(timings_.pacingStepMs, 1))));
    }
}

void ComProcessWnd::idle(int waitMs) {
    writeHeldOutcome();
    // Replies and reports that come in meanwhile are handled at once, so the
    // window shows them live rather than after the next listing.
    replayIncomingSpool();
    const long long until = tickMs() + waitMs;
    // New waiting rows (a notification from the server) end the wait early.
    const auto woken = [this](std::string_view received) {
        return queueWoken_ || holdsHandleableNotice(received);
    };
    for (;;) {
        const long long left = until - tickMs();
        // A false wait is the end of the idle time, an unplug or shutdown;
        // what came meanwhile stays for the next wait.
        if (queueWoken_ || left <= 0 || !port_.waitUntil(woken, static_cast<int>(left)))
            return;
        handOnReceived(0);
    }
}

void ComProcessWnd::handleUnreadNotices() {
    if (!port_.isOpen())
        return;
    // A notice still arriving gets a moment to end; it exists nowhere else.
    const auto unfinished = [](std::string_view received) {
        return splitReceived(received).keepFrom < received.size();
    };
    if (unfinished(port_.peekReceived()) && !port_.deviceLost())
        port_.waitUntil([&](std::string_view received) { return !unfinished(received); },
                        timings_.commandMs);
    const std::string unread = port_.takeReceived();
    if (unread.empty())
        return;
    // A bare line end held back as the possible start of a notice is no loss.
    const std::string tail = unread.substr(splitReceived(unread).keepFrom);
    if (tail.find_first_not_of("\r\n") != std::string::npos)
        Common::logMessage("comport" + std::to_string(portNumber_) +
                               ": a notice cut off at close is lost: " + tail,
                           Common::LogLevelError);
    // Listed SIM messages are left alone here: they stay on the SIM for the next run.
    handleDeliverNotices(unread, *this);
    handleStatusNotices(unread, *this);
}

void ComProcessWnd::reportLostDevice() {
    Common::logMessage("comport" + std::to_string(portNumber_) + " (" + port_.devicePath() +
                           ") is gone (" + port_.lostReason() + "); sending stopped",
                       Common::LogLevelError);
}

void ComProcessWnd::postState(PortState state, const std::string& reason) {
    // The reason reaches the log with the retry (once per change) or with
    // the report of a refused port; the window shows the state.
    if (!reason.empty() && (state == PortState::Busy || state == PortState::OpenFailed))
        Common::logMessage("comport" + std::to_string(portNumber_) + ": " + reason,
                           Common::LogLevelWarning);
    if (thread_)
        thread_->postPortState(static_cast<int>(state), reason);
}

void ComProcessWnd::recoverInterrupted() {
    try {
        SmsDataInfoOp::getSingleton().recoverInterrupted(portNumber_);
    } catch (const DataMag::CADOException& e) {
        logCaught("recovering interrupted messages", portNumber_, e);
    }
}

bool ComProcessWnd::waitBeforeRetry(int pauseMs) {
    const long long until = tickMs() + pauseMs;
    while (running_ && !MessageQueue::current().quitRequested() && tickMs() < until)
        ApplicationCore::waitPumping(static_cast<unsigned>(
            std::min<long long>(until - tickMs(), std::max(timings_.pacingStepMs, 1))));
    return running_ && !MessageQueue::current().quitRequested();
}

void ComProcessWnd::sendWhileConnected() {
    healthForced_ = true;
    claimBlocker_.clear();
    notRegisteredPosted_ = false;
    while (running_ && !ending()) {
        if (!databaseProblem_.empty() && !settleWithDatabase()) {
            // The line is still read meanwhile: replies go to the spool.
            idle(databasePauseMs_);
            databasePauseMs_ = std::min(databasePauseMs_ * 2, timings_.reconnectMaxMs);
            continue;
        }
        checkHealthIfDue();
        if (ending())
            break;
        const long long start = tickMs();
        DataMag::SmsInfoData record;
        queueWoken_ = false; // a wake-up from now on means rows after this claim
        if (mayClaim() && claim(record)) {
            const SendResult result = submit(record);
            recordOutcome(record, result);
            simListing_.messageHandled();
            // A failure may be the network going: look before the next claim.
            if (result.outcome != SendOutcome::Sent)
                healthForced_ = true;
            if (result.outcome == SendOutcome::Failed && !numberRefused_)
                retryLater(record);
            pace(start);
        } else if (databaseProblem_.empty()) {
            idle(timings_.idleMs);
            simListing_.idled();
        }
        if (ending())
            break;
        pollStoredMessages();
    }
    writeHeldOutcome();
    if (PortEntry* entry = portEntry())
        entry->canSend.store(false);
    if (unrecorded_)
        Common::logMessage("comport" + std::to_string(portNumber_) + ": the outcome of message " +
                               std::to_string(unrecorded_->id) + " (" +
                               (unrecorded_->dataType == DataMag::SmsSent ? "sent" : "failed") +
                               ") was never written: the database stayed away; it shows "
                               "interrupted once the port starts again",
                           Common::LogLevelError);
    handleUnreadNotices();
}

ComProcessWnd::Lease ComProcessWnd::takeLease() {
    ComportManager* manager = ComportManager::getSingletonPtr();
    HostWatch* watch = manager ? manager->hostWatch() : nullptr;
    if (!watch)
        return Lease::Taken; // a link run on its own, outside the port workers
    int pauseMs = timings_.reconnectFirstMs;
    std::string lastProblem;
    while (running_ && !MessageQueue::current().quitRequested()) {
        try {
            const DataMag::LeaseResult lease =
                watch->hosts().takePortLease(portNumber_, watch->leaseSeconds());
            if (lease.taken) {
                if (!lastProblem.empty())
                    Common::logMessage("comport" + std::to_string(portNumber_) +
                                           ": the database answers again",
                                       Common::LogLevelInfo);
                return Lease::Taken;
            }
            postState(PortState::Busy, "comport" + std::to_string(portNumber_) + " is driven by " +
                                           lease.holder + "; port left alone");
            return Lease::Held;
        } catch (const DataMag::CADOException& e) {
            // The server is away: the port waits for it as for a lost device.
            const std::string problem = e.getDescription();
            if (problem != lastProblem)
                Common::logMessage(
                    "comport" + std::to_string(portNumber_) + ": the database cannot be reached (" +
                        problem + "); retrying every " + std::to_string(pauseMs / 1000) +
                        " s up to " + std::to_string(timings_.reconnectMaxMs / 1000) + " s",
                    Common::LogLevelError);
            lastProblem = problem;
            postState(PortState::Retrying, {});
            if (!waitBeforeRetry(pauseMs))
                break;
            pauseMs = std::min(pauseMs * 2, timings_.reconnectMaxMs);
        }
    }
    return Lease::Stopped;
}

void ComProcessWnd::releaseLease() {
    ComportManager* manager = ComportManager::getSingletonPtr();
    HostWatch* watch = manager ? manager->hostWatch() : nullptr;
    if (!watch)
        return;
    try {
        watch->hosts().releasePortLease(portNumber_);
    } catch (const DataMag::CADOException& e) {
        // It runs out by itself; until then the port shows as held by this process.
        logCaught("handing back the port's lease", portNumber_, e);
    }
}

void ComProcessWnd::runSendLoop() {
    // Set before anything else, so a stop request during start-up counts.
    running_ = true;
    // Another process driving this port number keeps it; nothing here touches it.
    if (takeLease() != Lease::Taken)
        return;
    runLeasedLoop();
    releaseLease();
}

void ComProcessWnd::runLeasedLoop() {
    recoverInterrupted();
    simListing_ = SimListing(SimListing::everyMessagesFromSettings());
    bool everOpened = false;
    int pauseMs = timings_.reconnectFirstMs;
    std::string lastProblem;
    while (running_ && !MessageQueue::current().quitRequested()) {
        const SerialPort::OpenResult opened = openDevice();
        std::string problem;
        if (opened == SerialPort::OpenResult::Busy) {
            // Another program holds the line: it is not fought over.
            postState(PortState::Busy, SerialPort::devicePathFor(portNumber_) +
                                           " is held by another program; port left alone");
            break;
        }
        if (opened != SerialPort::OpenResult::Opened) {
            if (!everOpened || portNumber_ <= 0) {
                // A port that never opened in this run is reported, not retried.
                if (portNumber_ > 0)
                    postState(PortState::OpenFailed, SerialPort::describe(opened));
                break;
            }
            problem = std::string("cannot be opened: ") + SerialPort::describe(opened);
        } else {
            everOpened = true;
            sender_ = std::make_unique<AtCommandSender>(port_);
            if (initModem()) {
                // The initialisation has listed the SIM.
                simListing_.listed();
                if (!lastProblem.empty()) {
                    Common::logMessage("comport" + std::to_string(portNumber_) +
                                           " answers again; sending resumes",
                                       Common::LogLevelInfo);
                    postState(PortState::Running, {});
                }
                lastProblem.clear();
                pauseMs = timings_.reconnectFirstMs;
                sendWhileConnected();
                if (!port_.deviceLost()) {
                    closePort();
                    break; // stopped or shut down
                }
                reportLostDevice();
                problem = "gone (" + port_.lostReason() + ")";
                closePort();
                postState(PortState::DeviceGone, problem);
            } else if (port_.deviceLost()) {
                reportLostDevice();
                problem = "gone (" + port_.lostReason() + ")";
                closePort();
                postState(PortState::DeviceGone, problem);
            } else {
                problem = "initialisation failed: " + initProblem_;
                closePort();
                postState(PortState::InitFailed, problem);
            }
        }
        if (!running_ || MessageQueue::current().quitRequested())
            break;
        // Logged once per change of the problem, not on every attempt.
        if (problem != lastProblem)
            Common::logMessage("comport" + std::to_string(portNumber_) + " " + problem +
                                   "; retrying every " + std::to_string(pauseMs / 1000) +
                                   " s up to " + std::to_string(timings_.reconnectMaxMs / 1000) +
                                   " s",
                               Common::LogLevelWarning);
        lastProblem = problem;
        postState(PortState::Retrying, {});
        if (!waitBeforeRetry(pauseMs))
            break;
        pauseMs = std::min(pauseMs * 2, timings_.reconnectMaxMs);
    }
    if (port_.deviceLost())
        running_ = false;
    closePort();
}

void ComProcessWnd::checkHealthIfDue() {
    // A port that may not claim looks again after every idle wait.
    if (healthForced_ || !health_.ready() || tickMs() >= nextHealthMs_) {
        writeHeldOutcome();
        checkHealth();
    }
}

void ComProcessWnd::checkHealth() {
    healthForced_ = false;
    const HealthNotice before = health_.reading();
    std::string pin;
    try {
        if (SystemSettingOp* settings = SystemSettingOp::getSingletonPtr())
            pin = settings->findItemValue("Comport" + std::to_string(portNumber_) + "Pin")
                      .value_or(std::string());
    } catch (const DataMag::CADOException& e) {
        logCaught("reading the SIM PIN setting", portNumber_, e);
    }
    // A modem that does not answer at all is not asked the rest: each
    // question would wait out its whole time-out.
    bool silent = false;
    health_.poll(
        [this, &silent](std::string_view command) -> std::optional<std::string> {
            if (silent || ending())
                return std::nullopt;
            if (!commandAnswered(command, timings_.commandMs)) {
                silent = lastAnswer_.empty();
                return std::nullopt;
            }
            return lastAnswer_;
        },
        pin);
    nextHealthMs_ = tickMs() + timings_.healthMs;
    const HealthNotice& now = health_.reading();
    if (PortEntry* entry = portEntry())
        entry->setHealth(now);
    if (!(now == before) || !loggedHealth_) {
        loggedHealth_ = true;
        Common::logMessage("comport" + std::to_string(portNumber_) + " signal " +
                               std::to_string(now.rssi) + " (" + std::to_string(now.dbm()) +
                               " dBm), registration " + std::to_string(now.registration) +
                               ", operator \"" + now.operatorName + "\", SIM " + now.simState,
                           Common::LogLevelInfo);
        if (thread_)
            thread_->postHealth(now);
    }
    // Expiry looks at every message still waiting for a report: at the
    // health period only, not at the quicker rechecks of a port that waits
    // for its network.
    if (tickMs() >= nextExpiryMs_) {
        nextExpiryMs_ = tickMs() + timings_.healthMs;
        expireDeliveries(*this);
    }
}

void ComProcessWnd::retryLater(const DataMag::SmsInfoData& record) {
    try {
        if (RetryScheduler::scheduleRetry(record.ID, portNumber_))
            Common::logMessage("message " + std::to_string(record.ID) + " failed on comport" +
                                   std::to_string(portNumber_) + "; it is tried again in " +
                                   std::to_string(RetryScheduler::delaySeconds()) + " s",
                               Common::LogLevelInfo);
    } catch (const DataMag::CADOException& e) {
        logCaught("scheduling a retry", portNumber_, e);
    }
}

bool ComProcessWnd::othersCanSend() const {
    ComportManager* manager = ComportManager::getSingletonPtr();
    if (!manager)
        return false;
    for (const PortEntry* other : manager->entries())
        if (other->portNumber != portNumber_ && other->runFlag.load() != 0 && other->canSend.load())
            return true;
    return false;
}

bool ComProcessWnd::mayClaim() {
    std::string blocker;
    const bool healthy = health_.ready();
    if (!healthy) {
        blocker =
            "comport" + std::to_string(portNumber_) + " does not send: " + health_.reading().reason;
    } else {
        try {
            const int limit = PortEligibility::dailyLimit(portNumber_);
            // Today's count reads the written parts: a held outcome's go first.
            if (limit > 0)
                writeHeldOutcome();
            int sent = 0;
            blocker = PortEligibility::claimBlocker(portNumber_, limit, &sent);
            if (PortEntry* entry = portEntry()) {
                entry->dailyLimit.store(limit);
                entry->sentToday.store(sent);
            }
        } catch (const DataMag::CADOException& e) {
            logCaught("checking the daily limit", portNumber_, e);
        }
    }
    if (PortEntry* entry = portEntry())
        entry->canSend.store(blocker.empty());
    if (blocker == claimBlocker_)
        return blocker.empty();
    if (blocker.empty()) {
        Common::logMessage("comport" + std::to_string(portNumber_) + " sends again",
                           Common::LogLevelInfo);
        if (notRegisteredPosted_ && thread_)
            thread_->postPortState(static_cast<int>(PortState::Running));
        notRegisteredPosted_ = false;
    } else {
        Common::logMessage(blocker, Common::LogLevelWarning);
        if (!healthy && !notRegisteredPosted_ && thread_) {
            thread_->postPortState(static_cast<int>(PortState::NotRegistered));
            notRegisteredPosted_ = true;
        }
    }
    claimBlocker_ = blocker;
    return blocker.empty();
}

void ComProcessWnd::applyRunFlag() {
    PortEntry* entry = portEntry();
    if (!entry || !thread_)
        return;
    if (entry->runFlag.load() != 0) {
        if (loopActive_) {
            // A start asked for while the loop still winds down after a stop
            // (a submit's final answer, the unread notices) runs it again
            // once it has ended, instead of being lost.
            if (!running_)
                restartRequested_ = true;
            return;
        }
        loopActive_ = true;
        do {
            restartRequested_ = false;
            thread_->postPortState(2);
            runSendLoop();
        } while (restartRequested_ && !MessageQueue::current().quitRequested());
        loopActive_ = false;
        thread_->postPortState(1);
    } else {
        restartRequested_ = false;
        thread_->postPortState(1);
        running_ = false;
    }
}

} // namespace Engine
