#pragma once

#include "FileDescriptor.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ModemSim {

class PseudoTerminal;
struct SubmitPdu;

// One message held in the simulated SIM. stat follows AT+CMGL: 0 received
// unread, 1 received read.
struct SimMessage {
    int index = 0;
    int stat = 0;
    std::string pdu;
};

// A GSM modem in PDU mode behind a pseudo-terminal. The program opens
// devicePath() as it would open a serial port; a thread of the simulator
// answers the AT commands there like a modem with echo off. Every setter and
// accessor may be called from any thread while the modem runs.
//
// The constructor opens the pty master and starts the thread; the destructor
// stops and joins it and removes the symlink, if one was made.
class ModemSimulator {
public:
    // Key of setAnswerDelay for the answer to a submitted PDU (after Ctrl-Z).
    static constexpr const char* kPduAnswer = "PDU";
    // Count for refusePrompts/failSubmits: until told otherwise.
    static constexpr int kAlways = -1;

    enum class BaudMismatch { Silent, Garbage };

    // linkPath: when not empty, a symlink to the slave device is made there
    // (an existing symlink is replaced). Throws std::system_error when the pty
    // or the link cannot be made.
    explicit ModemSimulator(std::string linkPath = {});
    ~ModemSimulator();
    ModemSimulator(const ModemSimulator&) = delete;
    ModemSimulator& operator=(const ModemSimulator&) = delete;

    const std::string& devicePath() const { return devicePath_; } // e.g. /dev/pts/7
    const std::string& linkPath() const { return linkPath_; }     // empty without a link
    // CPU time the simulator's thread has used so far, in seconds, so that a
    // benchmark in the same process can tell the modem's share from its own.
    double cpuSeconds() const;

    // --- behaviour ---
    void setSerialNumber(std::string serial); // AT+CGSN; default 865432010012345
    // Delay before every answer, and per command: "AT", "AT+CNMI", "AT+CMGS",
    // ... (the name before '=' or '?') or kPduAnswer. A per-command delay wins.
    void setAnswerDelay(std::chrono::milliseconds delay);
    void setAnswerDelay(const std::string& command, std::chrono::milliseconds delay);
    // 0: any line speed. Otherwise commands are answered only while the slave
    // is set to that speed; at another speed the modem stays silent or sends
    // bytes that a wrong bit rate would produce.
    void setRequiredBaud(int baud, BaudMismatch onMismatch = BaudMismatch::Silent);
    // After each accepted submit, send "+CDS: <len>" with a status report for
    // it carrying this TP-Status octet; nullopt switches it off.
    void setStatusReportAfterSubmit(std::optional<int> statusOctet);
    // After each accepted submit, send "+CMT: ,<len>" with a reply from the
    // submit's destination right behind the OK; off by default.
    void setReplyAfterSubmit(bool on);
    // Echo as a modem fresh from power-up has it: every character of a
    // command (and of a PDU after "> ") is sent back as it arrives. ATE1
    // turns it on, ATE0 off, ATZ back to this setting. Off by default.
    void setEcho(bool on);
    bool echoing() const;
    // 0: output goes out as fast as the program reads it. Otherwise every
    // byte to the program takes as long as it would on a line at this bit
    // rate (10 bits a byte), so a read can end in the middle of a notice.
    void setLinePace(int bitsPerSecond);
    // The next count "AT+CMGS=<n>" get answer (e.g. "ERROR" or
    // "+CMS ERROR: 500") instead of the prompt.
    void refusePrompts(int count, std::string answer = "ERROR");
    // The next count submitted PDUs get answer instead of "+CMGS: <mr>" OK.
    void failSubmits(int count, std::string answer = "ERROR");
    // Refuse every PDU that is the first part of a concatenated message.
    void failFirstParts(bool on, std::string answer = "ERROR");
    // Read and record commands but answer none of them.
    void setSilent(bool silent);
    // Random printable bytes and noise lines before every answer.
    void setGarbage(bool on, unsigned seed = 1);

    // --- delivery reports ---
    // The reference the next accepted PDU gets in "+CMGS: <mr>"; references
    // count up from there and wrap at 256.
    void setNextReference(int reference);
    // TP-Status octets of the "+CDS" reports for one accepted PDU, by its
    // destination (as in the PDU, e.g. 8613912345678), part number (1 when
    // not concatenated) and reference, sent in this order; an empty list
    // sends none. Takes over from setStatusReportAfterSubmit while set.
    using ReportPlan = std::function<std::vector<int>(const std::string& destination,
                                                      int partNumber, int reference)>;
    void setReportPlan(ReportPlan plan);
    // While held, planned reports are kept back; release sends them with the
    // PDUs in an order shuffled by seed, each PDU's own reports in plan order.
    void holdReports(bool hold);
    void releaseHeldReports(unsigned seed);

    // --- network and SIM (AT+CSQ, AT+CREG?, AT+COPS?, AT+CPIN?, AT+CIMI) ---
    void setSignal(int rssi); // 0..31, 99 unknown; default 24
    // Registration stat of "+CREG: 0,<stat>": 1 home (default), 5 roaming,
    // 0 not registered, 2 searching, 3 denied. Unless 1 or 5, submits are
    // refused with "+CMS ERROR: 331" (no network service).
    void setRegistration(int stat);
    void setOperator(std::string name); // default "CHINA MOBILE"
    void setImsi(std::string imsi);     // default 460001234567890
    // A SIM that asks for pin: AT+CPIN? answers "+CPIN: SIM PIN" and submits
    // are refused until AT+CPIN="<pin>" is given. Empty: ready (default).
    void requirePin(std::string pin);
    bool pinEntered() const;

    // --- unsolicited output (held back while the port is closed and while the
    // modem collects a PDU) ---
    void injectDeliver(const std::string& pdu);      // "\r\n+CMT: ,<len>\r\n<pdu>\r\n"
    void injectStatusReport(const std::string& pdu); // "\r\n+CDS: <len>\r\n<pdu>\r\n"
    void injectRaw(std::string bytes);               // exactly these bytes

    // --- SIM storage for AT+CMGL / AT+CMGD ---
    int storeSimMessage(const std::string& pdu, int stat = 0); // returns the index (1, 2, ...)
    // Stores an unread message and announces it with "+CMTI: \"SM\",<index>",
    // as a modem does that keeps a message rather than routing it.
    int storeSimMessageAndNotify(const std::string& pdu);
    std::vector<SimMessage> simMessages() const;

    // Behave as an unplugged USB modem: the master is closed, so on the slave
    // side poll reports POLLHUP, reads end and writes fail with EIO; the
    // device node and the symlink go. Returns when done. Irreversible.
    void unplug();
    bool isUnplugged() const;
    // After unplug: a new device appears at the same link path (the
    // simulator must have been made with one), as a modem plugged back in.
    // Returns when the device is there.
    void replug();
    // The modem waits for a PDU after "> " as if a program died mid-submit:
    // everything up to Ctrl-Z or ESC is taken as PDU text.
    void enterPrompt();

    // Whether the program holds the port open, as the modem last saw it; a
    // close counts once the modem has dropped what was in flight on the line.
    bool isPortOpen() const;
    bool waitForPortOpen(bool open, std::chrono::milliseconds timeout) const;
    // Waits until count unsolicited results (+CMT, +CDS, raw bytes) have been
    // written to the program's side, counted since the simulator started.
    bool waitForUnsolicitedWritten(std::size_t count, std::chrono::milliseconds timeout) const;

    // --- what the modem saw ---
    std::vector<std::string> commands() const; // every command line, without CR
    std::vector<std::string> acceptedPdus() const;
    bool waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until the exact line was received at least `times` times.
    bool waitForCommand(const std::string& line, std::chrono::milliseconds timeout,
                        std::size_t times = 1) const;
    bool waitForAcceptedPdus(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until count PDUs were received (Ctrl-Z seen), answered or not.
    bool waitForReceivedPdus(std::size_t count, std::chrono::milliseconds timeout) const;
    int deleteCount(int index) const; // AT+CMGD per index
    std::map<int, int> deleteCounts() const;
    // Called on the simulator's thread for each accepted PDU with its TP-MR.
    void setPduListener(std::function<void(const std::string& pdu, int reference)> listener);

private:
    struct Failure {
        int remaining = 0;
        std::string answer;
    };

    void run();
    void plugBackIn();
    void serveOnce();
    void readOpenEvents();
    void lineDropped();
    void readInput();
    void handleInput(const char* data, std::size_t size);
    void handleCommandLine(std::string line);
    void handleSubmittedPdu(std::string pdu);
    std::string answerFor(const std::string& line);
    std::string listing(int stat);
    std::string submitAnswer(const std::string& pdu);
    std::optional<std::string> networkAnswer(const std::string& line);
    // What a phone library asks before it sends: maker, model, revision,
    // character sets and message storage.
    std::optional<std::string> identityAnswer(const std::string& line);
    std::optional<std::string> networkRefusal() const;
    void planReports(const std::string& destination, int destinationType, int partNumber,
                     int reference);
    bool mayAnswer();
    void answer(const std::string& text);
    bool pauseFor(std::chrono::milliseconds delay);
    bool interrupted();
    void flushUnsolicited();
    void writeOut(const std::string& bytes);
    void writeAll(const char* data, std::size_t size);
    void writePaced(const std::string& bytes, int bitsPerSecond);
    void queueReplyTo(const SubmitPdu& submit);
    void queueUnsolicited(std::string bytes);
    std::string garbage();
    std::string mismatchNoise();
    std::chrono::milliseconds delayFor(const std::string& key) const;
    void wake();
    void drainWake();
    void makeLink();
    void closeDevice();
    void resetParser();

    std::string devicePath_;
    std::string linkPath_;
    std::unique_ptr<PseudoTerminal> pty_;
    FileDescriptor wake_;
    FileDescriptor watch_; // inotify on the slave device: the program opening and closing it

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;

    // Guarded by mutex_.
    std::string serial_ = "865432010012345";
    std::chrono::milliseconds defaultDelay_{0};
    std::map<std::string, std::chrono::milliseconds> delays_;
    int requiredBaud_ = 0;
    BaudMismatch onMismatch_ = BaudMismatch::Silent;
    std::optional<int> reportStatus_;
    bool replyAfterSubmit_ = false;
    bool echoAtReset_ = false;
    bool echo_ = false;
    int replyCount_ = 0;
    int linePace_ = 0;
    Failure promptFailure_;
    Failure submitFailure_;
    bool failFirstParts_ = false;
    std::string firstPartAnswer_;
    int nextReference_ = 0; // the last reference given
    bool silent_ = false;
    bool garbage_ = false;
    std::mt19937 random_{1};
    std::vector<std::string> unsolicited_;
    std::size_t unsolicitedWritten_ = 0;
    std::map<int, SimMessage> sim_;
    std::vector<std::string> commands_;
    std::vector<std::string> accepted_;
    std::map<int, int> deletes_;
    std::function<void(const std::string&, int)> listener_;
    ReportPlan reportPlan_;
    bool holdReports_ = false;
    std::vector<std::vector<std::string>> heldReports_;
    int signal_ = 24;
    int registration_ = 1;
    std::string operator_ = "CHINA MOBILE";
    std::string imsi_ = "460001234567890";
    std::string pin_;
    bool pinEntered_ = true;
    bool stopRequested_ = false;
    bool unplugRequested_ = false;
    bool unplugged_ = false;
    bool replugRequested_ = false;
    bool promptRequested_ = false;
    std::size_t receivedPdus_ = 0;
    bool linkMade_ = false;
    bool portOpen_ = false;

    // Owned by the simulator's thread.
    int programOpened_ = 0; // descriptors the program holds on the slave
    std::string lineBuffer_;
    std::string pduBuffer_;
    bool awaitingPdu_ = false;
    int promptedLength_ = 0;

    std::thread thread_;
};

} // namespace ModemSim
