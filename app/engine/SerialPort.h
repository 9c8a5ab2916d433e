#pragma once

#include "engine/codec/ByteWriter.h"

#include <functional>
#include <string>
#include <string_view>

namespace Engine {

// A serial device on termios: raw 8N1, no flow control, opened exclusively.
// Reading happens only inside the waits, which also keep the calling thread's
// messages dispatched. One instance per link, used by one thread.
class SerialPort : public ByteWriter {
public:
    enum class OpenResult { Opened, Busy, Missing, Failed };

    SerialPort() = default;
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Port n ("Com n") to a device: the setting "Comport%dDevice" when it is
    // set, otherwise the fixed mapping.
    static std::string devicePathFor(int portNumber);
    // Com1-32 /dev/ttyS0-31, Com33-64 /dev/ttyUSB0-31, Com65-96 /dev/ttyACM0-31;
    // "" for any other number.
    static std::string defaultDevicePath(int portNumber);
    // The port's Band text as a bit rate: a decimal number of 0 or more that
    // the line supports, otherwise 115200.
    static int bitRateFor(const std::string& bandText);
    static const char* describe(OpenResult result);

    OpenResult open(int portNumber, const std::string& bandText);
    OpenResult openDevice(const std::string& path, int bitRate);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& devicePath() const { return path_; }

    // Writes all bytes; false when the device refused them.
    bool write(std::string_view bytes) override;
    // Bytes queued in the driver and not yet transmitted.
    int pendingOutput() const;

    // True as soon as text is among the bytes received and not yet taken;
    // false after timeoutMs, when the device is gone or the thread's queue quit.
    bool waitFor(std::string_view text, int timeoutMs);
    // The same with a test of the received bytes.
    bool waitUntil(const std::function<bool(std::string_view received)>& match, int timeoutMs);
    // All bytes received and not yet taken, one character per byte.
    std::string takeReceived();
    // Reads what the device has and returns every byte not yet taken; the
    // view lasts until the next read or take.
    std::string_view peekReceived();
    // Returns the first count received bytes and keeps those from keepFrom
    // (at most count) on for the next wait, so a notice that is still
    // arriving is not cut in two.
    std::string takeReceived(std::size_t count, std::size_t keepFrom);
    // Drops whatever input is pending.
    void discardPending();

    // True once a read or write showed that the device went away (unplugged
    // USB modem, closed pseudo-terminal).
    bool deviceLost() const { return lost_; }
    const std::string& lostReason() const { return lostReason_; }

    // While set, waits go on through a quit request (a written submit still
    // gets its final answer); a lost device still ends them.
    void setHoldThroughQuit(bool hold) { holdThroughQuit_ = hold; }
    // Why the last open failed (OpenResult::Failed), as the system said it.
    const std::string& openError() const { return openError_; }

private:
    void readAvailable();
    void markLost(const std::string& reason);

    int fd_ = -1;
    std::string path_;
    std::string received_;
    bool lost_ = false;
    std::string lostReason_;
    bool holdThroughQuit_ = false;
    std::string openError_;
};

} // namespace Engine
