#include "engine/codec/AtCommands.h"

namespace Engine {

namespace {

std::string withNumber(std::string_view prefix, int value) {
    std::string text(prefix);
    text += std::to_string(value);
    return text;
}

} // namespace

std::string messageFormatCommand(int mode) {
    return withNumber("AT+CMGF=", mode);
}
std::string listMessagesCommand(int stat) {
    return withNumber("AT+CMGL=", stat);
}
std::string sendMessageCommand(int length) {
    return withNumber("AT+CMGS=", length);
}
std::string deleteMessageCommand(int index) {
    return withNumber("AT+CMGD=", index);
}

} // namespace Engine
