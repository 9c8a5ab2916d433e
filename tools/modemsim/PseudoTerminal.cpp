#include "PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace ModemSim {

namespace {

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

int speedToBaud(speed_t speed) {
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    default:
        return 0;
    }
}

} // namespace

PseudoTerminal::PseudoTerminal()
    : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (!master_.valid()) {
        throwErrno("posix_openpt");
    }
    if (::grantpt(master_.get()) != 0) {
        throwErrno("grantpt");
    }
    if (::unlockpt(master_.get()) != 0) {
        throwErrno("unlockpt");
    }
    char name[128];
    if (::ptsname_r(master_.get(), name, sizeof name) != 0) {
        throwErrno("ptsname_r");
    }
    slavePath_ = name;
    slave_.reset(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!slave_.valid()) {
        throwErrno("open pty slave");
    }

    termios settings{};
    if (::tcgetattr(slave_.get(), &settings) != 0) {
        throwErrno("tcgetattr");
    }
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B115200);
    if (::tcsetattr(slave_.get(), TCSANOW, &settings) != 0) {
        throwErrno("tcsetattr");
    }
}

void PseudoTerminal::lineClosed() {
    if (slave_.valid()) {
        // Reading, unlike tcflush, first waits for bytes still being handed
        // to the slave, so nothing written before this call survives it.
        char buffer[1024];
        while (::read(slave_.get(), buffer, sizeof buffer) > 0) {
        }
        ::ioctl(slave_.get(), TIOCNXCL);
    }
}

void PseudoTerminal::close() {
    master_.reset();
    slave_.reset();
}

int PseudoTerminal::slaveBaud() const {
    termios settings{};
    if (!master_.valid() || ::tcgetattr(master_.get(), &settings) != 0) {
        return 0;
    }
    return speedToBaud(::cfgetospeed(&settings));
}

} // namespace ModemSim
