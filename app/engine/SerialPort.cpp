/*
 * Drives a modem's serial line through a non-blocking descriptor and collects its input in
 * received_. The wait and take calls first drain the driver through readAvailable, and bytes stay
 * in received_ until taken or discarded, so a wait that matches removes nothing. waitUntil polls
 * the line together with the thread's message queue, which keeps messages running during long
 * waits. Once markLost has recorded that the device is gone, reads and writes stop until the next
 * open, but bytes already received can still be taken.
 */
#include "engine/SerialPort.h"

#include "corekit/Log.h"
#include "engine/MessageQueue.h"
#include "facade/SystemSettingOp.h"
#include "recstore/CADOException.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace Engine {

namespace {

using Clock = std::chrono::steady_clock;

// Must be one of the rates in kBitRates: openDevice falls back to it and uses the entry found
// without a further check.
constexpr int kFallbackBitRate = 115200;
// A full driver buffer drains in well under this even at 9600 bit/s.
constexpr int kWriteTimeoutMs = 10000;

// Pairs a rate in bit/s with its termios constant, which need not have the same numeric value.
struct BitRate {
    int rate;
    speed_t code;
};

constexpr BitRate kBitRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

const BitRate* findBitRate(int rate) {
    for (const BitRate& candidate : kBitRates) {
        if (candidate.rate == rate)
            return &candidate;
    }
    return nullptr;
}

// Errors that mean the device itself has gone, as opposed to a write that merely failed.
bool isGoneError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Less than a full millisecond left counts as 0, which callers treat as expired.
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

SerialPort::~SerialPort() {
    close();
}

// Each range starts again at device 0: port 33 is /dev/ttyUSB0 and port 64 is /dev/ttyUSB31.
std::string SerialPort::defaultDevicePath(int portNumber) {
    if (portNumber >= 1 && portNumber <= 32)
        return "/dev/ttyS" + std::to_string(portNumber - 1);
    if (portNumber >= 33 && portNumber <= 64)
        return "/dev/ttyUSB" + std::to_string(portNumber - 33);
    if (portNumber >= 65 && portNumber <= 96)
        return "/dev/ttyACM" + std::to_string(portNumber - 65);
    return {};
}

std::string SerialPort::devicePathFor(int portNumber) {
    // A configured path wins even for numbers outside 1 to 96. An empty or unreadable setting
    // leads to the fixed mapping.
    if (SystemSettingOp* settings = SystemSettingOp::getSingletonPtr()) {
        char name[40];
        std::snprintf(name, sizeof name, "Comport%dDevice", portNumber);
        try {
            std::string configured = settings->getItemValue(name);
            if (!configured.empty())
                return configured;
        } catch (const DataMag::CADOException& e) {
            Common::logMessage(std::string(name) + " cannot be read: " + e.getDescription(),
                               Common::LogLevelError);
        }
    }
    return defaultDevicePath(portNumber);
}

// Reads leading digits and ignores what follows: " 9600,n" gives 9600, while "12345" is no listed
// rate and gives 115200.
int SerialPort::bitRateFor(const std::string& bandText) {
    std::size_t pos = 0;
    while (pos < bandText.size() && (bandText[pos] == ' ' || bandText[pos] == '\t'))
        ++pos;
    if (pos == bandText.size() || bandText[pos] < '0' || bandText[pos] > '9')
        return kFallbackBitRate;
    long value = 0;
    for (; pos < bandText.size() && bandText[pos] >= '0' && bandText[pos] <= '9'; ++pos) {
        value = value * 10 + (bandText[pos] - '0');
        // Checked after each digit, so the value can neither overflow while it grows nor be cut by
        // the cast to int.
        if (value > 100000000)
            return kFallbackBitRate;
    }
    // 0 would hang the line up; a rate the line cannot do falls back as well.
    const BitRate* rate = findBitRate(static_cast<int>(value));
    return rate ? rate->rate : kFallbackBitRate;
}

const char* SerialPort::describe(OpenResult result) {
    switch (result) {
    case OpenResult::Opened:
        return "opened";
    case OpenResult::Busy:
        return "busy";
    case OpenResult::Missing:
        return "missing";
    case OpenResult::Failed:
        break;
    }
    return "failed";
}

SerialPort::OpenResult SerialPort::open(int portNumber, const std::string& bandText) {
    // Needed here as well as in openDevice: a number without a device returns before that call,
    // and the old device must not stay open.
    close();
    const std::string path = devicePathFor(portNumber);
    if (path.empty())
        return OpenResult::Missing;
    return openDevice(path, bitRateFor(bandText));
}

// fd_ and path_ are set only when the whole setup has worked. Each earlier failure closes the
// local descriptor and leaves the port closed.
SerialPort::OpenResult SerialPort::openDevice(const std::string& path, int bitRate) {
    close();
    // Input and loss state of the previous device end here, not in close, so they can still be
    // read after a close.
    lost_ = false;
    lostReason_.clear();
    received_.clear();
    openError_.clear();

    // O_NOCTTY keeps the line from becoming the process's controlling terminal, O_NONBLOCK keeps
    // open from waiting for a carrier, and O_CLOEXEC keeps child programs from inheriting the
    // descriptor and with it the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EBUSY)
            return OpenResult::Busy;
        if (error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTDIR)
            return OpenResult::Missing;
        openError_ = std::strerror(error);
        Common::logMessage("cannot open " + path + ": " + openError_, Common::LogLevelWarning);
        return OpenResult::Failed;
    }
    // TIOCEXCL keeps other programs out; root passes it, so a lock on the
    // open file also keeps out a second worker or the port probe.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return OpenResult::Busy;
    }
    termios settings{};
    if (::ioctl(fd, TIOCEXCL) != 0 || ::tcgetattr(fd, &settings) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        openError_ = std::strerror(error);
        Common::logMessage("cannot set up " + path + ": " + openError_, Common::LogLevelWarning);
        return OpenResult::Failed;
    }
    const BitRate* rate = findBitRate(bitRate);
    if (!rate)
        rate = findBitRate(kFallbackBitRate);
    ::cfmakeraw(&settings);
    // CSIZE is a mask of several bits and has to be cleared before CS8 is set. CLOCAL ignores the
    // modem control lines, and CREAD switches the receiver on.
    settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With MIN 0 a read without data returns 0 even in non-blocking mode, which
    // could not be told from a hang-up; MIN 1 makes it EAGAIN.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, rate->code);
    ::cfsetospeed(&settings, rate->code);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        const int error = errno;
        ::close(fd);
        Common::logMessage("cannot set the line of " + path + ": " + std::strerror(error),
                           Common::LogLevelWarning);
        return OpenResult::Failed;
    }
    // Only output is dropped: what the modem sent before the open, such as a
    // routed reply, is input the first wait hands on.
    ::tcflush(fd, TCOFLUSH);
    fd_ = fd;
    path_ = path;
    return OpenResult::Opened;
}

void SerialPort::close() {
    if (fd_ < 0)
        return;
    ::close(fd_); // also drops the lock and the exclusive mode
    fd_ = -1;
}

// The deadline covers the whole text, not each piece. After false, part of the bytes may already
// have gone out.
bool SerialPort::write(std::string_view bytes) {
    if (fd_ < 0 || lost_)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        // A write of 0 bytes sets no errno, so it is treated like a full buffer and waits in poll.
        const int error = written < 0 ? errno : EAGAIN;
        if (error == EINTR)
            continue;
        if (error != EAGAIN) {
            if (isGoneError(error))
                markLost(std::strerror(error));
            return false;
        }
        pollfd out{fd_, POLLOUT, 0};
        const int left = millisecondsUntil(deadline);
        if (left == 0 || ::poll(&out, 1, left) == 0) {
            Common::logMessage("write to " + path_ + " timed out", Common::LogLevelWarning);
            return false;
        }
        if (out.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            markLost("hang-up");
            return false;
        }
    }
    return true;
}

// 0 is also the answer for a closed port or a failed query, so it does not prove that everything
// was transmitted.
int SerialPort::pendingOutput() const {
    if (fd_ < 0)
        return 0;
    int pending = 0;
    if (::ioctl(fd_, TIOCOUTQ, &pending) != 0)
        return 0;
    return pending;
}

// Text left over from an earlier exchange matches at once, so input that must not count has to be
// taken or discarded before the wait.
bool SerialPort::waitFor(std::string_view text, int timeoutMs) {
    return waitUntil(
        [text](std::string_view received) { return received.find(text) != std::string_view::npos; },
        timeoutMs);
}

// Each round reads, tests, and only then looks at loss, quit and time, so an answer that has
// already arrived wins over all three. A timeout of 0 or less still makes one read and one test.
bool SerialPort::waitUntil(const std::function<bool(std::string_view)>& match, int timeoutMs) {
    MessageQueue& queue = MessageQueue::current();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        readAvailable();
        if (match(received_))
            return true;
        const bool quitting = queue.quitRequested();
        if (fd_ < 0 || lost_ || (quitting && !holdThroughQuit_))
            return false;
        const int left = millisecondsUntil(deadline);
        if (left == 0)
            return false;
        pollfd fds[2] = {{fd_, POLLIN, 0}, {queue.wakeFd(), POLLIN, 0}};
        // Once quitting, the wake-up stays signalled; only the line is watched.
        const int ready = ::poll(fds, quitting ? 1 : 2, left);
        if (ready < 0 && errno != EINTR) {
            markLost(std::strerror(errno));
            return false;
        }
        // Runs the queued messages on this thread in the middle of the wait. While quitting, this
        // entry is not polled and its revents stays 0.
        if (fds[1].revents & POLLIN)
            queue.dispatchPending();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            readAvailable(); // what arrived before the hang-up still counts
            if (match(received_))
                return true;
            markLost("hang-up");
            return false;
        }
    }
}

// Reads until the driver has nothing more and appends to received_. Failures are not returned;
// they show through deviceLost.
void SerialPort::readAvailable() {
    if (fd_ < 0 || lost_)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            received_.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) {
            // A non-blocking tty read gives EAGAIN when idle; 0 means end of file.
            markLost("end of file");
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            markLost(std::strerror(errno));
        return;
    }
}

std::string SerialPort::takeReceived() {
    readAvailable();
    // exchange leaves the member definitely empty, which a plain move would not promise.
    return std::exchange(received_, std::string());
}

std::string_view SerialPort::peekReceived() {
    readAvailable();
    return received_;
}

// Does not read, so positions worked out on the view from peekReceived still fit. With count 10
// and keepFrom 8, bytes 0 to 9 are returned and 0 to 7 removed, so bytes 8 and 9 are handed out
// now and seen again by the next wait.
std::string SerialPort::takeReceived(std::size_t count, std::size_t keepFrom) {
    std::string taken = received_.substr(0, count);
    // Limited to count, or bytes that were never returned would be dropped.
    received_.erase(0, std::min(keepFrom, count));
    return taken;
}

void SerialPort::discardPending() {
    // Fetches what the driver still holds first, or those bytes would turn up in the next wait.
    readAvailable();
    received_.clear();
}

// The first reason is kept, since later errors merely follow from it. The descriptor stays open,
// so isOpen remains true until close.
void SerialPort::markLost(const std::string& reason) {
    if (lost_)
        return;
    lost_ = true;
    lostReason_ = reason;
}

} // namespace Engine
