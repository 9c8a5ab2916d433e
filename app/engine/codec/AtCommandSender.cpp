#include "engine/codec/AtCommandSender.h"

#include "engine/codec/TextConvert.h"

#include <string>

namespace Engine {

bool AtCommandSender::sendCommand(std::string_view text) {
    return writeWithTerminator(text, "\r");
}

bool AtCommandSender::sendPdu(std::string_view pdu) {
    return writeWithTerminator(pdu, "\x1a\r");
}

bool AtCommandSender::writeWithTerminator(std::string_view text, std::string_view terminator) {
    // The modem takes one byte per character: the low byte of each UTF-16 unit.
    // Commands and PDUs are ASCII, so this is the text itself in practice.
    const std::u16string units = utf8ToUtf16(text);
    std::string bytes;
    bytes.reserve(units.size() + terminator.size());
    for (char16_t unit : units)
        bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.append(terminator);
    return port_.write(bytes);
}

} // namespace Engine
