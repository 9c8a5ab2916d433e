#pragma once

#include "FileDescriptor.h"

#include <string>

namespace ModemSim {

// The master side of a fresh pseudo-terminal pair. The slave starts raw
// (no echo, no line editing, no CR/LF translation), as a serial line to a
// modem would be.
class PseudoTerminal {
public:
    // Throws std::system_error when no pty can be had.
    PseudoTerminal();

    int masterFd() const { return master_.get(); }
    const std::string& slavePath() const { return slavePath_; }
    bool isOpen() const { return master_.valid(); }

    // The bit rate the slave side is set to, in bits per second (0 when it
    // cannot be read). Linux answers termios requests on the master with the
    // slave's settings.
    int slaveBaud() const;

    // Closing the master hangs up the slave and removes its device node.
    void close() { master_.reset(); }

private:
    FileDescriptor master_;
    std::string slavePath_;
};

} // namespace ModemSim
