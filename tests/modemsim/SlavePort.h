#pragma once

#include <chrono>
#include <string>
#include <termios.h>

// The program's end of a simulated modem: the slave device opened raw, the way
// the engine opens a serial port, with reads that wait on poll().
class SlavePort {
public:
    explicit SlavePort(const std::string& path, speed_t speed = B115200);
    ~SlavePort();
    SlavePort(const SlavePort&) = delete;
    SlavePort& operator=(const SlavePort&) = delete;

    int fd() const { return fd_; }
    void setSpeed(speed_t speed);
    void send(const std::string& bytes);
    // Everything read until `until` has arrived (the text read so far, which
    // then does not end with it, after the time-out).
    std::string readUntil(const std::string& until,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // send, then readUntil.
    std::string exchange(const std::string& bytes, const std::string& until = "OK\r\n");

private:
    int fd_ = -1;
    std::string pending_;
};
