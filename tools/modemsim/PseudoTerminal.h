#pragma once

#include "FileDescriptor.h"

#include <string>

namespace ModemSim {

// A fresh pseudo-terminal pair seen from the modem's end. The slave starts
// raw (no echo, no line editing, no CR/LF translation), as a serial line to a
// modem would be.
//
// The modem keeps a slave descriptor of its own open: the pty then never
// reports a hang-up while the program has the port closed, and the modem can
// undo what the program's open left behind (see lineClosed).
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

    // The program closed the port: drop the answers it did not read (they
    // would reach its next open, unlike on a serial line) and lift an
    // exclusive lock (TIOCEXCL) it took, which a pty slave keeps after the
    // last close while the master stays open.
    void lineClosed();

    // Closing the master hangs up the slave and removes its device node.
    void close();

private:
    FileDescriptor master_;
    FileDescriptor slave_;
    std::string slavePath_;
};

} // namespace ModemSim
