#include "SlavePort.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <utility>

SlavePort::SlavePort(const std::string& path, speed_t speed)
    : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + path);
    }
    setSpeed(speed);
}

SlavePort::~SlavePort() {
    ::close(fd_);
}

void SlavePort::setSpeed(speed_t speed) {
    termios settings{};
    ::tcgetattr(fd_, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, speed);
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0) {
        throw std::system_error(errno, std::generic_category(), "tcsetattr");
    }
}

void SlavePort::send(const std::string& bytes) {
    if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("short write to the modem");
    }
}

std::string SlavePort::readUntil(const std::string& until, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pending_.find(until) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::exchange(pending_, {});
        }
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        if ((pfd.revents & POLLIN) == 0) {
            return std::exchange(pending_, {}); // hung up
        }
        char buffer[1024];
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            pending_.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EAGAIN) {
            return std::exchange(pending_, {});
        }
    }
    const std::size_t end = pending_.find(until) + until.size();
    std::string text = pending_.substr(0, end);
    pending_.erase(0, end);
    return text;
}

std::string SlavePort::exchange(const std::string& bytes, const std::string& until) {
    send(bytes);
    return readUntil(until);
}
