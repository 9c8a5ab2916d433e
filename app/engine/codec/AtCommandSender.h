#pragma once

#include "engine/codec/ByteWriter.h"

#include <string_view>

namespace Engine {

// Writes commands and PDUs to one link's port. Each call is a single write,
// so a command never reaches the modem in pieces from this side.
class AtCommandSender {
public:
    explicit AtCommandSender(ByteWriter& port) : port_(port) {}

    // The command text followed by CR.
    bool sendCommand(std::string_view text);
    // The PDU text followed by Ctrl-Z and CR.
    bool sendPdu(std::string_view pdu);

private:
    bool writeWithTerminator(std::string_view text, std::string_view terminator);

    ByteWriter& port_;
};

} // namespace Engine
