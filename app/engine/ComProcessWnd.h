#pragma once

#include "engine/LinkTimings.h"
#include "engine/MessageWindow.h"
#include "engine/ModemHealth.h"
#include "engine/PortState.h"
#include "engine/SerialPort.h"
#include "engine/SimListing.h"
#include "recstore/DeliveryStore.h"
#include "recstore/Records.h"
#include "recstore/SmsDataSerialize.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

class AtCommandSender;
class ComThread;
struct PortEntry;

// The modem link of one port: opens the port, initialises the modem and runs
// the send loop inside the handler of WM_PORT_RUN. Every wait hands what the
// modem sent meanwhile to the incoming handlers and keeps the thread's
// messages dispatched, which is how a stop request reaches a running loop.
// Lives on its ComThread; nothing here is called from another thread.
class ComProcessWnd : public MessageWindow {
public:
    explicit ComProcessWnd(LinkTimings timings = {});
    ~ComProcessWnd() override;

    // Set by the owning thread when it binds itself to a port entry.
    void bind(ComThread* thread, int portNumber);
    ComThread* thread() const { return thread_; }
    int portNumber() const { return portNumber_; }
    // The entry of this link's port in the port table (null when unbound).
    PortEntry* portEntry() const;
    const LinkTimings& timings() const { return timings_; }
    // True from the start of the send loop until it has returned.
    bool loopActive() const { return loopActive_; }
    // Accepted parts of the message under way whose references are not
    // written yet: they go with its outcome, or before a report is matched.
    void keepSentPart(DataMag::SentPart part) { unsavedParts_.push_back(std::move(part)); }
    std::vector<DataMag::SentPart> takeSentParts() { return std::exchange(unsavedParts_, {}); }

    void handleMessage(EngineMessage& message) override;

    bool openPort();
    SerialPort::OpenResult openDevice();
    void closePort();
    bool initModem();
    // Waits for expected, handing everything received to dispatchResponse.
    // The time-out restarts while text keeps arriving; a final "ERROR",
    // "+CMS ERROR: n" or "+CME ERROR: n" ends the wait at once as not found.
    bool waitForAnswer(std::string_view expected, int timeoutMs);
    void dispatchResponse(const std::string& text);
    // Hands the received text on, but for an unfinished notice after
    // answerEnd, which stays for the next wait.
    std::string handOnReceived(std::size_t answerEnd);
    // Submits the message as one PDU per part; true when a part got its OK.
    bool sendMessage(DataMag::SmsInfoData& record);
    // Lists the SIM when SimListing says it may hold something.
    void pollStoredMessages();
    void runSendLoop();
    // The handler of WM_PORT_RUN.
    void applyRunFlag();

    SerialPort& serialPort() { return port_; }

private:
    std::vector<DataMag::SentPart> unsavedParts_;
    // Sent: every part accepted. Failed: refused before any part was
    // accepted. Interrupted: cut off after a part was written or accepted,
    // so whether it left is unknown. NotStarted: stopped before any PDU was written.
    enum class SendOutcome { Sent, Failed, Interrupted, NotStarted };
    struct SendResult {
        SendOutcome outcome;
        std::string reason;
    };

    // The lease on the port's ComPort row: taken, held by another live
    // process (reported busy), or a stop came while the database was away.
    enum class Lease { Taken, Held, Stopped };
    Lease takeLease();
    void releaseLease();
    // The reconnect loop of runSendLoop, run while the lease is held.
    void runLeasedLoop();

    SendResult submit(DataMag::SmsInfoData& record);
    // Claims the next message in the database; numbers that cannot be sent
    // are failed on the way ("号码无效") and never reach the modem.
    bool claim(DataMag::SmsInfoData& record);
    // Reports the outcome and writes it in one transaction; a message not
    // started goes back to waiting. A sent message's outcome is held for
    // the next claim, which writes it in its own transaction.
    void recordOutcome(DataMag::SmsInfoData& record, const SendResult& result);
    // Writes a held outcome on its own: before anything but the next claim
    // (a wait, a listing, a health check, the end of the loop).
    void writeHeldOutcome();
    bool initStep(std::string_view command, int timeoutMs);
    void postState(PortState state, const std::string& reason);
    void recoverInterrupted();
    // Sleeps between reconnects; false when a stop or quit came meanwhile.
    bool waitBeforeRetry(int pauseMs);
    void sendWhileConnected();
    // A stop request, a quit or a lost device: no new submit starts.
    bool stopping() const;
    void sendCommand(std::string_view command);
    bool commandAnswered(std::string_view command, int timeoutMs);
    int intervalMs() const;
    void pace(long long startMs);
    // The wait when nothing is queued; it keeps reading the line, so an unplug
    // shows at once and incoming notices are handled as they arrive.
    void idle(int waitMs);
    // After a database failure: writes the outcome the database did not
    // take, hands back claims whose answer was lost, and clears the trouble.
    // False while the database still fails.
    bool settleWithDatabase();
    // Notes a failed database call; the port then waits, the pause growing
    // like a lost device's, logging each new problem once.
    void noteDatabaseProblem(const std::string& what, const std::string& description);
    // Stores the replies and reports that arrived but were not handled yet;
    // the modem does not keep routed messages, so closing without this loses them.
    void handleUnreadNotices();
    // The device went away or the thread was told to quit: no further waits.
    bool ending() const;
    void reportLostDevice();
    // Reads the modem's health when it is due (or forced after a failure).
    void checkHealthIfDue();
    void checkHealth();
    // False while the modem is off the network, its SIM is not ready or the
    // port's daily limit is reached; logs each new reason once.
    bool mayClaim();
    // Whether another port's link is running and may claim now.
    bool othersCanSend() const;
    // Puts a failed message back for an automatic retry, if the settings ask.
    void retryLater(const DataMag::SmsInfoData& record);

    SerialPort port_;
    std::unique_ptr<AtCommandSender> sender_;
    ComThread* thread_ = nullptr;
    int portNumber_ = 0;
    LinkTimings timings_;
    bool running_ = false;
    bool loopActive_ = false;
    bool restartRequested_ = false; // a start arrived while the loop wound down
    // The outcome of a submitted message that the database did not take.
    std::optional<DataMag::SmsOutcome> unrecorded_;
    // A sent message's outcome that the next claim writes with it; the
    // accepted parts stay in unsavedParts_ until then.
    std::optional<DataMag::SmsOutcome> heldOutcome_;
    std::string databaseProblem_; // the database failure being waited out
    int databasePauseMs_ = 0;
    bool queueWoken_ = false; // new waiting rows were announced since the last claim
    SimListing simListing_;
    bool holdingAnswer_ = false; // a written PDU awaits its final answer
    std::string lastAnswer_;     // what the last wait received
    std::string initProblem_;    // the failed initialisation command and its answer
    // Called by waitForAnswer with the text of an expected answer before the
    // text is dispatched; set only while a submit waits for a part's OK.
    std::function<void(const std::string&)> onExpectedAnswer_;
    ModemHealth health_;
    long long nextHealthMs_ = 0;
    long long nextExpiryMs_ = 0;
    bool healthForced_ = true;
    std::string claimBlocker_; // the reason last logged for not claiming
    bool notRegisteredPosted_ = false;
    bool loggedHealth_ = false;
    bool numberRefused_ = false; // the last submit had no PDUs: a number the codec refused
};

} // namespace Engine
