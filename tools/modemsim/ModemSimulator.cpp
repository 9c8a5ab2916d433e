#include "ModemSimulator.h"

#include "PduBuilder.h"
#include "PseudoTerminal.h"
#include "SubmitPdu.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace ModemSim {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kEscape = 0x1B;
constexpr std::size_t kMaxLine = 4096;

std::string framed(const std::string& text) {
    return "\r\n" + text + "\r\n";
}

const std::string kOk = framed("OK");
const std::string kError = framed("ERROR");

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The command name that keys the answer delays: "AT+CMGS" of "AT+CMGS=18".
std::string commandKey(const std::string& upperLine) {
    return upperLine.substr(0, upperLine.find_first_of("=?"));
}

// The decimal argument after "NAME=", up to an optional ",...".
std::optional<int> argument(const std::string& upperLine, const std::string& prefix) {
    std::string rest = upperLine.substr(prefix.size());
    rest = rest.substr(0, rest.find(','));
    int value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end != rest.data() + rest.size() || rest.empty()) {
        return std::nullopt;
    }
    return value;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

PduTime now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    PduTime time;
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    time.zoneQuarters = static_cast<int>(local.tm_gmtoff / 900);
    return time;
}

// Consumes a counted failure: a count of kAlways never runs out.
bool takeFailure(int& remaining) {
    if (remaining == ModemSimulator::kAlways) {
        return true;
    }
    if (remaining > 0) {
        --remaining;
        return true;
    }
    return false;
}

} // namespace

ModemSimulator::ModemSimulator(std::string linkPath)
    : linkPath_(std::move(linkPath)), pty_(std::make_unique<PseudoTerminal>()),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!wake_.valid() || !watch_.valid()) {
        throw std::system_error(errno, std::generic_category(), "eventfd/inotify");
    }
    devicePath_ = pty_->slavePath();
    if (::inotify_add_watch(watch_.get(), devicePath_.c_str(),
                            IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        throw std::system_error(errno, std::generic_category(), "inotify_add_watch");
    }
    if (!linkPath_.empty()) {
        makeLink();
    }
    thread_ = std::thread(&ModemSimulator::run, this);
}

ModemSimulator::~ModemSimulator() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake();
    thread_.join();
    closeDevice();
}

double ModemSimulator::cpuSeconds() const {
    // const_cast: native_handle() is not const, and only reads the handle.
    const pthread_t handle = const_cast<std::thread&>(thread_).native_handle();
    clockid_t clock{};
    timespec used{};
    if (::pthread_getcpuclockid(handle, &clock) != 0 || ::clock_gettime(clock, &used) != 0)
        return 0;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

void ModemSimulator::makeLink() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(linkPath_, ec))) {
        fs::remove(linkPath_, ec);
    }
    fs::create_symlink(devicePath_, linkPath_, ec);
    if (ec) {
        throw std::system_error(ec, "symlink " + linkPath_);
    }
    linkMade_ = true;
}

void ModemSimulator::closeDevice() {
    pty_->close();
    if (linkMade_) {
        std::error_code ec;
        std::filesystem::remove(linkPath_, ec);
        linkMade_ = false;
    }
}

// --- behaviour ---

void ModemSimulator::setSerialNumber(std::string serial) {
    std::lock_guard lock(mutex_);
    serial_ = std::move(serial);
}

void ModemSimulator::setAnswerDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    defaultDelay_ = delay;
}

void ModemSimulator::setAnswerDelay(const std::string& command, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delays_[upper(command)] = delay;
}

void ModemSimulator::setRequiredBaud(int baud, BaudMismatch onMismatch) {
    std::lock_guard lock(mutex_);
    requiredBaud_ = baud;
    onMismatch_ = onMismatch;
}

void ModemSimulator::setStatusReportAfterSubmit(std::optional<int> statusOctet) {
    std::lock_guard lock(mutex_);
    reportStatus_ = statusOctet;
}

void ModemSimulator::setReplyAfterSubmit(bool on) {
    std::lock_guard lock(mutex_);
    replyAfterSubmit_ = on;
}

void ModemSimulator::setEcho(bool on) {
    std::lock_guard lock(mutex_);
    echoAtReset_ = on;
    echo_ = on;
}

bool ModemSimulator::echoing() const {
    std::lock_guard lock(mutex_);
    return echo_;
}

void ModemSimulator::setLinePace(int bitsPerSecond) {
    std::lock_guard lock(mutex_);
    linePace_ = bitsPerSecond > 0 ? bitsPerSecond : 0;
}

void ModemSimulator::refusePrompts(int count, std::string answer) {
    std::lock_guard lock(mutex_);
    promptFailure_ = {count, std::move(answer)};
}

void ModemSimulator::failSubmits(int count, std::string answer) {
    std::lock_guard lock(mutex_);
    submitFailure_ = {count, std::move(answer)};
}

void ModemSimulator::failFirstParts(bool on, std::string answer) {
    std::lock_guard lock(mutex_);
    failFirstParts_ = on;
    firstPartAnswer_ = std::move(answer);
}

void ModemSimulator::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void ModemSimulator::setGarbage(bool on, unsigned seed) {
    std::lock_guard lock(mutex_);
    garbage_ = on;
    random_.seed(seed);
}

// --- delivery reports ---

void ModemSimulator::setNextReference(int reference) {
    std::lock_guard lock(mutex_);
    nextReference_ = ((reference % 256) + 255) % 256;
}

void ModemSimulator::setReportPlan(ReportPlan plan) {
    std::lock_guard lock(mutex_);
    reportPlan_ = std::move(plan);
}

void ModemSimulator::holdReports(bool hold) {
    std::lock_guard lock(mutex_);
    holdReports_ = hold;
}

void ModemSimulator::releaseHeldReports(unsigned seed) {
    {
        std::lock_guard lock(mutex_);
        std::mt19937 shuffler(seed);
        std::shuffle(heldReports_.begin(), heldReports_.end(), shuffler);
        for (auto& reports : heldReports_) {
            for (auto& report : reports) {
                unsolicited_.push_back(std::move(report));
            }
        }
        heldReports_.clear();
    }
    wake();
}

// Called with mutex_ held, for the PDU just accepted.
void ModemSimulator::planReports(const std::string& destination, int destinationType,
                                 int partNumber, int reference) {
    std::vector<int> statuses;
    if (reportPlan_) {
        statuses = reportPlan_(destination, partNumber, reference);
    } else if (reportStatus_) {
        statuses.push_back(*reportStatus_);
    }
    std::vector<std::string> reports;
    for (const int status : statuses) {
        StatusReportParams report;
        report.recipient = destination;
        report.recipientType = destinationType;
        report.messageReference = reference;
        report.serviceCentreTime = now();
        report.dischargeTime = report.serviceCentreTime;
        report.status = status;
        const std::string pdu = buildStatusReportPdu(report);
        reports.push_back("\r\n+CDS: " + std::to_string(tpduLength(pdu)) + "\r\n" + pdu + "\r\n");
    }
    if (reports.empty()) {
        return;
    }
    if (holdReports_) {
        heldReports_.push_back(std::move(reports));
        return;
    }
    // Goes out after the answer, as a network's report would.
    for (auto& report : reports) {
        unsolicited_.push_back(std::move(report));
    }
}

// --- network and SIM ---

void ModemSimulator::setSignal(int rssi) {
    std::lock_guard lock(mutex_);
    signal_ = rssi;
}

void ModemSimulator::setRegistration(int stat) {
    std::lock_guard lock(mutex_);
    registration_ = stat;
}

void ModemSimulator::setOperator(std::string name) {
    std::lock_guard lock(mutex_);
    operator_ = std::move(name);
}

void ModemSimulator::setImsi(std::string imsi) {
    std::lock_guard lock(mutex_);
    imsi_ = std::move(imsi);
}

void ModemSimulator::requirePin(std::string pin) {
    std::lock_guard lock(mutex_);
    pin_ = std::move(pin);
    pinEntered_ = pin_.empty();
}

bool ModemSimulator::pinEntered() const {
    std::lock_guard lock(mutex_);
    return pinEntered_;
}

// The answers about the network and the SIM; nullopt for other commands.
std::optional<std::string> ModemSimulator::identityAnswer(const std::string& line) {
    if (line == "AT+CGMI" || line == "AT+GMI")
        return framed("ModemSim") + kOk;
    if (line == "AT+CGMM" || line == "AT+GMM")
        return framed("ModemSim GSM") + kOk;
    if (line == "AT+CGMR" || line == "AT+GMR")
        return framed("1.0") + kOk;
    if (line == "AT+CSCS?")
        return framed("+CSCS: \"GSM\"") + kOk;
    if (line == "AT+CSCS=?")
        return framed("+CSCS: (\"GSM\",\"IRA\",\"UCS2\")") + kOk;
    if (startsWith(line, "AT+CSCS="))
        return kOk;
    if (line == "AT+CMGF=?")
        return framed("+CMGF: (0)") + kOk;
    if (line == "AT+CPMS=?")
        return framed("+CPMS: (\"SM\"),(\"SM\"),(\"SM\")") + kOk;
    if (line == "AT+CPMS?" || startsWith(line, "AT+CPMS=")) {
        std::lock_guard lock(mutex_);
        const std::string used = std::to_string(sim_.size()) + ",30";
        const std::string one = "\"SM\"," + used;
        return framed("+CPMS: " + (line == "AT+CPMS?" ? one + "," + one + "," + one
                                                      : used + "," + used + "," + used)) +
               kOk;
    }
    if (line == "AT+CSMS?")
        return framed("+CSMS: 0,1,1,1") + kOk;
    if (startsWith(line, "AT+CFUN=") && line != "AT+CFUN=?")
        return kOk; // the radio is always on
    if (line == "AT+CFUN?")
        return framed("+CFUN: 1") + kOk;
    if (line == "AT+CNMI=?")
        return framed("+CNMI: (0-2),(0-3),(0-3),(0-2),(0,1)") + kOk;
    return std::nullopt;
}

std::optional<std::string> ModemSimulator::networkAnswer(const std::string& line) {
    std::lock_guard lock(mutex_);
    const bool registered = registration_ == 1 || registration_ == 5;
    if (line == "AT+CSQ") {
        return framed("+CSQ: " + std::to_string(registered ? signal_ : 99) + ",99") + kOk;
    }
    if (line == "AT+CREG?") {
        return framed("+CREG: 0," + std::to_string(registration_)) + kOk;
    }
    if (line == "AT+COPS?") {
        return framed(registered ? "+COPS: 0,0,\"" + operator_ + "\"" : "+COPS: 0") + kOk;
    }
    if (line == "AT+CPIN?") {
        return framed(pinEntered_ ? "+CPIN: READY" : "+CPIN: SIM PIN") + kOk;
    }
    if (startsWith(line, "AT+CPIN=")) {
        std::string given = line.substr(8);
        given.erase(std::remove(given.begin(), given.end(), '"'), given.end());
        if (pinEntered_) {
            return framed("+CME ERROR: 3"); // operation not allowed
        }
        if (given != pin_) {
            return framed("+CME ERROR: 16"); // incorrect password
        }
        pinEntered_ = true;
        return kOk;
    }
    if (line == "AT+CIMI") {
        return pinEntered_ ? framed(imsi_) + kOk : framed("+CME ERROR: 11");
    }
    return std::nullopt;
}

// Why a submit cannot go out now: SIM locked or no network.
std::optional<std::string> ModemSimulator::networkRefusal() const {
    if (!pinEntered_) {
        return "+CMS ERROR: 311"; // SIM PIN required
    }
    if (registration_ != 1 && registration_ != 5) {
        return "+CMS ERROR: 331"; // no network service
    }
    return std::nullopt;
}

// --- unsolicited output ---

void ModemSimulator::injectDeliver(const std::string& pdu) {
    queueUnsolicited("\r\n+CMT: ," + std::to_string(tpduLength(pdu)) + "\r\n" + pdu + "\r\n");
}

void ModemSimulator::injectStatusReport(const std::string& pdu) {
    queueUnsolicited("\r\n+CDS: " + std::to_string(tpduLength(pdu)) + "\r\n" + pdu + "\r\n");
}

void ModemSimulator::injectRaw(std::string bytes) {
    queueUnsolicited(std::move(bytes));
}

void ModemSimulator::queueUnsolicited(std::string bytes) {
    {
        std::lock_guard lock(mutex_);
        unsolicited_.push_back(std::move(bytes));
    }
    wake();
}

// --- SIM storage ---

int ModemSimulator::storeSimMessage(const std::string& pdu, int stat) {
    std::lock_guard lock(mutex_);
    int index = 1;
    while (sim_.count(index) != 0) {
        ++index;
    }
    sim_[index] = SimMessage{index, stat, pdu};
    return index;
}

int ModemSimulator::storeSimMessageAndNotify(const std::string& pdu) {
    const int index = storeSimMessage(pdu, 0);
    queueUnsolicited("\r\n+CMTI: \"SM\"," + std::to_string(index) + "\r\n");
    return index;
}

std::vector<SimMessage> ModemSimulator::simMessages() const {
    std::lock_guard lock(mutex_);
    std::vector<SimMessage> messages;
    for (const auto& [index, message] : sim_) {
        messages.push_back(message);
    }
    return messages;
}

// --- unplugging ---

void ModemSimulator::unplug() {
    if (std::this_thread::get_id() == thread_.get_id()) {
        std::lock_guard lock(mutex_);
        unplugRequested_ = true; // the loop closes the device when the listener returns
        return;
    }
    std::unique_lock lock(mutex_);
    unplugRequested_ = true;
    wake();
    changed_.wait(lock, [this] { return unplugged_ || stopRequested_; });
}

void ModemSimulator::replug() {
    std::unique_lock lock(mutex_);
    if (!unplugged_)
        return;
    replugRequested_ = true;
    wake();
    changed_.wait(lock, [this] { return !unplugged_ || stopRequested_; });
}

void ModemSimulator::enterPrompt() {
    std::lock_guard lock(mutex_);
    promptRequested_ = true;
}

// On the simulator's thread, while unplugged: a fresh pseudo-terminal behind
// the same link, with the modem's state as after power-on.
void ModemSimulator::plugBackIn() {
    pty_ = std::make_unique<PseudoTerminal>();
    devicePath_ = pty_->slavePath();
    if (::inotify_add_watch(watch_.get(), devicePath_.c_str(),
                            IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
        throw std::system_error(errno, std::generic_category(), "inotify_add_watch");
    makeLink();
    resetParser();
    programOpened_ = 0;
    std::lock_guard lock(mutex_);
    unplugRequested_ = false;
    unplugged_ = false;
    replugRequested_ = false;
    portOpen_ = false;
    changed_.notify_all();
}

bool ModemSimulator::isUnplugged() const {
    std::lock_guard lock(mutex_);
    return unplugged_;
}

bool ModemSimulator::isPortOpen() const {
    std::lock_guard lock(mutex_);
    return portOpen_;
}

bool ModemSimulator::waitForPortOpen(bool open, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return portOpen_ == open; });
}

bool ModemSimulator::waitForUnsolicitedWritten(std::size_t count,
                                               std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return unsolicitedWritten_ >= count; });
}

// --- records ---

std::vector<std::string> ModemSimulator::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::string> ModemSimulator::acceptedPdus() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

bool ModemSimulator::waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return commands_.size() >= count; });
}

bool ModemSimulator::waitForCommand(const std::string& line, std::chrono::milliseconds timeout,
                                    std::size_t times) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count(commands_.begin(), commands_.end(), line)) >=
               times;
    });
}

bool ModemSimulator::waitForReceivedPdus(std::size_t count,
                                         std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return receivedPdus_ >= count; });
}

bool ModemSimulator::waitForAcceptedPdus(std::size_t count,
                                         std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return accepted_.size() >= count; });
}

int ModemSimulator::deleteCount(int index) const {
    std::lock_guard lock(mutex_);
    const auto it = deletes_.find(index);
    return it == deletes_.end() ? 0 : it->second;
}

std::map<int, int> ModemSimulator::deleteCounts() const {
    std::lock_guard lock(mutex_);
    return deletes_;
}

void ModemSimulator::setPduListener(
    std::function<void(const std::string& pdu, int reference)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

// --- the simulator's thread ---

void ModemSimulator::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
}

void ModemSimulator::drainWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(wake_.get(), &count, sizeof count);
}

// True when the thread must drop what it does: stop, or unplug now.
bool ModemSimulator::interrupted() {
    std::unique_lock lock(mutex_);
    if (unplugRequested_ && !unplugged_) {
        lock.unlock();
        closeDevice();
        lock.lock();
        unplugged_ = true;
        changed_.notify_all();
    }
    return stopRequested_ || unplugged_;
}

void ModemSimulator::run() {
    while (true) {
        if (interrupted()) {
            std::unique_lock lock(mutex_);
            if (stopRequested_) {
                return;
            }
            if (replugRequested_ && !linkPath_.empty()) {
                lock.unlock();
                plugBackIn();
                continue;
            }
            // Unplugged: nothing more to do until the owner lets go.
            lock.unlock();
            pollfd wakeOnly{wake_.get(), POLLIN, 0};
            ::poll(&wakeOnly, 1, -1);
            drainWake();
            continue;
        }
        flushUnsolicited();
        serveOnce();
    }
}

// Waits for the owner, for the program opening or closing the port, or for
// input, and handles what came, in that order.
void ModemSimulator::serveOnce() {
    pollfd fds[3] = {
        {wake_.get(), POLLIN, 0}, {watch_.get(), POLLIN, 0}, {pty_->masterFd(), POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
        return;
    }
    if ((fds[0].revents & POLLIN) != 0) {
        drainWake();
    }
    if ((fds[1].revents & POLLIN) != 0) {
        readOpenEvents();
    }
    if ((fds[2].revents & POLLIN) != 0) {
        readInput();
    }
}

// Counts the program's opens and closes of the port; the last close is what a
// modem sees as the control lines dropping.
void ModemSimulator::readOpenEvents() {
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t got = ::read(watch_.get(), buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        for (ssize_t pos = 0; pos < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
            if ((event->mask & IN_OPEN) != 0) {
                ++programOpened_;
            }
            if ((event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0 && programOpened_ > 0 &&
                --programOpened_ == 0) {
                lineDropped();
            }
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                programOpened_ = std::max(programOpened_, 1); // lost count: assume open
            }
            pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        std::lock_guard lock(mutex_);
        portOpen_ = programOpened_ > 0;
        changed_.notify_all();
    }
}

// What the program sent before it closed the port still reached the modem;
// then the half-typed line goes and the answers nobody read with it. (A
// program that opens the port again within microseconds may lose its first
// bytes to this; a modem's own reset after the lines drop takes far longer.)
void ModemSimulator::lineDropped() {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pty_->masterFd(), buffer, sizeof buffer)) > 0) {
        handleInput(buffer, static_cast<std::size_t>(got));
    }
    resetParser();
    pty_->lineClosed();
}

void ModemSimulator::readInput() {
    char buffer[4096];
    const ssize_t got = ::read(pty_->masterFd(), buffer, sizeof buffer);
    if (got > 0) {
        handleInput(buffer, static_cast<std::size_t>(got));
    }
}

void ModemSimulator::resetParser() {
    lineBuffer_.clear();
    pduBuffer_.clear();
    awaitingPdu_ = false;
}

void ModemSimulator::handleInput(const char* data, std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        if (std::exchange(promptRequested_, false))
            awaitingPdu_ = true;
    }
    // The echo of what arrived goes out before the answer it leads to.
    std::string echo;
    const auto flushEcho = [&] {
        if (!echo.empty())
            writeOut(std::exchange(echo, {}));
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (interrupted()) {
            return;
        }
        const char c = data[i];
        if (echoing() && c != kCtrlZ && c != kEscape)
            echo += c;
        if (c == '\r' || c == kCtrlZ || c == kEscape)
            flushEcho();
        if (awaitingPdu_) {
            if (c == kCtrlZ) {
                awaitingPdu_ = false;
                {
                    std::lock_guard lock(mutex_);
                    ++receivedPdus_;
                    changed_.notify_all();
                }
                handleSubmittedPdu(std::exchange(pduBuffer_, {}));
            } else if (c == kEscape) {
                // The program gave up on the submit: a modem drops the PDU.
                awaitingPdu_ = false;
                pduBuffer_.clear();
                answer(kOk);
            } else if (c != '\r' && c != '\n' && pduBuffer_.size() < kMaxLine) {
                pduBuffer_ += c;
            }
        } else if (c == kEscape) {
            // Outside the prompt a modem ignores ESC.
        } else if (c == '\r') {
            handleCommandLine(std::exchange(lineBuffer_, {}));
        } else if (c != '\n' && lineBuffer_.size() < kMaxLine) {
            lineBuffer_ += c;
        }
    }
    flushEcho();
}

void ModemSimulator::handleCommandLine(std::string line) {
    line = trimmed(line);
    if (line.empty()) {
        return; // a bare CR, such as the one after Ctrl-Z
    }
    // Decided before the line is recorded, so whoever waits for the line
    // knows the modem's answer (or its silence) is settled.
    const bool answering = mayAnswer();
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(line);
        changed_.notify_all();
    }
    if (!answering) {
        return;
    }
    const std::string upperLine = upper(line);
    const std::string key = commandKey(upperLine);
    if (!pauseFor(delayFor(key))) {
        return;
    }
    answer(answerFor(upperLine));
}

// Silent modems and modems at the wrong bit rate do not answer; the latter may
// send what a receiver at the wrong rate would read.
bool ModemSimulator::mayAnswer() {
    int required = 0;
    BaudMismatch onMismatch = BaudMismatch::Silent;
    {
        std::lock_guard lock(mutex_);
        if (silent_) {
            return false;
        }
        required = requiredBaud_;
        onMismatch = onMismatch_;
    }
    if (required == 0 || pty_->slaveBaud() == required) {
        return true;
    }
    if (onMismatch == BaudMismatch::Garbage) {
        writeOut(mismatchNoise());
    }
    return false;
}

std::string ModemSimulator::answerFor(const std::string& line) {
    if (line == "ATE0" || line == "ATE1" || line == "ATZ") {
        std::lock_guard lock(mutex_);
        echo_ = line == "ATZ" ? echoAtReset_ : line == "ATE1";
        return kOk;
    }
    if (line == "AT" || startsWith(line, "AT+CMEE=")) {
        return kOk;
    }
    if (startsWith(line, "AT+CNMI=")) {
        return kOk;
    }
    if (line == "AT+CMGF=0") {
        return kOk;
    }
    if (line == "AT+CMGF?") {
        return framed("+CMGF: 0") + kOk;
    }
    if (line == "AT+CSCA?") {
        return framed("+CSCA: \"+8613800100500\",145") + kOk;
    }
    if (line == "AT+CGSN") {
        std::lock_guard lock(mutex_);
        return framed(serial_) + kOk;
    }
    if (auto network = networkAnswer(line)) {
        return *network;
    }
    if (auto identity = identityAnswer(line)) {
        return *identity;
    }
    if (line == "AT+CMGL") {
        return listing(0);
    }
    if (startsWith(line, "AT+CMGL=")) {
        const auto stat = argument(line, "AT+CMGL=");
        return stat && *stat >= 0 && *stat <= 4 ? listing(*stat) : kError;
    }
    if (startsWith(line, "AT+CMGD=")) {
        const auto index = argument(line, "AT+CMGD=");
        if (!index) {
            return kError;
        }
        std::lock_guard lock(mutex_);
        ++deletes_[*index];
        sim_.erase(*index);
        return kOk;
    }
    if (startsWith(line, "AT+CMGS=")) {
        const auto length = argument(line, "AT+CMGS=");
        if (!length || *length < 1 || *length > 255) {
            return kError;
        }
        {
            std::lock_guard lock(mutex_);
            if (takeFailure(promptFailure_.remaining)) {
                return framed(promptFailure_.answer);
            }
        }
        awaitingPdu_ = true;
        promptedLength_ = *length;
        pduBuffer_.clear();
        return "\r\n> ";
    }
    return kError;
}

// The "+CMGL:" entries of one stat, then OK. Stat 4 lists everything; listing
// unread messages marks them read, as a modem does.
std::string ModemSimulator::listing(int stat) {
    std::lock_guard lock(mutex_);
    std::string text;
    for (auto& [index, message] : sim_) {
        if (stat != 4 && message.stat != stat) {
            continue;
        }
        text += "\r\n+CMGL: " + std::to_string(index) + "," + std::to_string(message.stat) + ",," +
                std::to_string(tpduLength(message.pdu)) + "\r\n" + message.pdu;
        if (message.stat == 0) {
            message.stat = 1;
        }
    }
    if (!text.empty()) {
        text += "\r\n";
    }
    return text + kOk;
}

void ModemSimulator::handleSubmittedPdu(std::string pdu) {
    pdu = trimmed(pdu);
    if (!mayAnswer()) {
        return;
    }
    if (!pauseFor(delayFor(kPduAnswer))) {
        return;
    }
    answer(submitAnswer(pdu));
}

// Decides the fate of one submitted PDU and records it when accepted.
std::string ModemSimulator::submitAnswer(const std::string& pdu) {
    const SubmitPdu submit = SubmitPdu::parse(pdu);
    if (!submit.valid || submit.tpduLength != promptedLength_) {
        return framed("+CMS ERROR: 304"); // invalid PDU mode parameter
    }
    std::function<void(const std::string&, int)> listener;
    int reference = 0;
    {
        std::lock_guard lock(mutex_);
        if (failFirstParts_ && submit.concatenated && submit.partNumber == 1) {
            return framed(firstPartAnswer_);
        }
        if (takeFailure(submitFailure_.remaining)) {
            return framed(submitFailure_.answer);
        }
        if (auto refusal = networkRefusal()) {
            return framed(*refusal);
        }
        nextReference_ = (nextReference_ + 1) % 256;
        reference = nextReference_;
        accepted_.push_back(pdu);
        changed_.notify_all();
        listener = listener_;
        planReports(submit.destination, submit.destinationType,
                    submit.concatenated ? submit.partNumber : 1, reference);
        if (replyAfterSubmit_)
            queueReplyTo(submit);
    }
    if (listener) {
        listener(pdu, reference);
    }
    return framed("+CMGS: " + std::to_string(reference)) + kOk;
}

// Called with mutex_ held: a numbered reply from the submit's destination,
// queued to go out right behind the submit's answer.
void ModemSimulator::queueReplyTo(const SubmitPdu& submit) {
    DeliverParams reply;
    reply.sender = submit.destination;
    reply.senderType = submit.destinationType;
    reply.time = now();
    const std::string pdu = buildDeliverPdu(reply, "reply " + std::to_string(++replyCount_));
    unsolicited_.push_back("\r\n+CMT: ," + std::to_string(tpduLength(pdu)) + "\r\n" + pdu + "\r\n");
}

void ModemSimulator::answer(const std::string& text) {
    bool noisy = false;
    {
        std::lock_guard lock(mutex_);
        noisy = garbage_;
    }
    writeOut(noisy ? garbage() + text : text);
}

std::chrono::milliseconds ModemSimulator::delayFor(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = delays_.find(key);
    return it != delays_.end() ? it->second : defaultDelay_;
}

// Waits out an answer delay; unsolicited output may go out meanwhile, as it
// does from a modem still busy with a command. False when interrupted.
bool ModemSimulator::pauseFor(std::chrono::milliseconds delay) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    while (!interrupted()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd wakeOnly{wake_.get(), POLLIN, 0};
        if (::poll(&wakeOnly, 1, static_cast<int>(left.count()) + 1) > 0) {
            drainWake();
            flushUnsolicited();
        }
    }
    return false;
}

// Unsolicited results wait while the modem collects a PDU and while nobody
// has the port open.
void ModemSimulator::flushUnsolicited() {
    if (awaitingPdu_ || programOpened_ == 0) {
        return;
    }
    std::vector<std::string> pending;
    {
        std::lock_guard lock(mutex_);
        pending.swap(unsolicited_);
    }
    for (const auto& bytes : pending) {
        writeOut(bytes);
    }
    if (!pending.empty()) {
        std::lock_guard lock(mutex_);
        unsolicitedWritten_ += pending.size();
        changed_.notify_all();
    }
}

void ModemSimulator::writeOut(const std::string& bytes) {
    int pace = 0;
    {
        std::lock_guard lock(mutex_);
        pace = linePace_;
    }
    if (pace > 0) {
        writePaced(bytes, pace);
    } else {
        writeAll(bytes.data(), bytes.size());
    }
}

// Small slices, each after the time the bytes before it take on the line, so
// the program sees text trickle in as from a real serial modem.
void ModemSimulator::writePaced(const std::string& bytes, int bitsPerSecond) {
    constexpr std::size_t kSlice = 8;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < bytes.size() && pty_->isOpen(); done += kSlice) {
        const auto due = start + std::chrono::microseconds(static_cast<long long>(done) * 10 *
                                                           1000000 / bitsPerSecond);
        std::this_thread::sleep_until(due);
        writeAll(bytes.data() + done, std::min(kSlice, bytes.size() - done));
        if (interrupted()) {
            return;
        }
    }
}

void ModemSimulator::writeAll(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size && pty_->isOpen()) {
        const ssize_t written = ::write(pty_->masterFd(), data + done, size - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN) {
            return; // the program has gone; a modem's output is lost then
        }
        // The program is not reading: wait for room, for the owner, or for
        // the port to be closed, which loses the rest.
        pollfd fds[3] = {
            {wake_.get(), POLLIN, 0}, {watch_.get(), POLLIN, 0}, {pty_->masterFd(), POLLOUT, 0}};
        ::poll(fds, 3, -1);
        if ((fds[0].revents & POLLIN) != 0) {
            drainWake();
            if (interrupted()) {
                return;
            }
        }
        if ((fds[1].revents & POLLIN) != 0) {
            readOpenEvents();
            if (programOpened_ == 0) {
                return;
            }
        }
    }
}

// Printable bytes without CR, LF, '>' or the letters of a result code, and a
// line of the kind some modems volunteer, so they can never complete an
// answer the program waits for.
std::string ModemSimulator::garbage() {
    static constexpr char safe[] = "0123456789abcdfghijlmnpqstuvwxyz#$%&*-_.:;~@!";
    static constexpr const char* lines[] = {"^RSSI:17", "^MODE:5,4", "^BOOT:20863,0,0,0,72",
                                            "+CREG: 1"};
    std::lock_guard lock(mutex_);
    std::uniform_int_distribution<int> length(1, 16);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof safe - 2);
    std::uniform_int_distribution<std::size_t> pickLine(0, std::size(lines) - 1);
    std::string text;
    const int count = length(random_);
    for (int i = 0; i < count; ++i) {
        text += safe[pick(random_)];
    }
    return text + framed(lines[pickLine(random_)]);
}

// What a receiver set to another bit rate makes of an answer: high bytes.
std::string ModemSimulator::mismatchNoise() {
    std::lock_guard lock(mutex_);
    std::uniform_int_distribution<int> length(2, 8);
    std::uniform_int_distribution<int> byte(0x80, 0xFE);
    std::string text;
    const int count = length(random_);
    for (int i = 0; i < count; ++i) {
        text += static_cast<char>(byte(random_));
    }
    return text;
}

} // namespace ModemSim
