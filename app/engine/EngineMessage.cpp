#include "engine/EngineMessage.h"

#include "engine/PortEntry.h"

namespace Engine {

namespace {

constexpr MessageSpec kMessages[] = {
    {WM_PORT_RUN, "WM_PORT_RUN", PortRowAction::None},
    {WM_PORT_STATE, "WM_PORT_STATE", PortRowAction::Refresh},
    {WM_PORT_BOUND, "WM_PORT_BOUND", PortRowAction::Add},
    {WM_SMS_FAILED, "WM_SMS_FAILED", PortRowAction::Refresh},
    {WM_SMS_SENT, "WM_SMS_SENT", PortRowAction::Refresh},
    {WM_STATUS_REPORT, "WM_STATUS_REPORT", PortRowAction::None},
    {WM_REPLY_RECEIVED, "WM_REPLY_RECEIVED", PortRowAction::None},
};

} // namespace

const MessageSpec* messageSpec(int id) {
    for (const MessageSpec& spec : kMessages) {
        if (spec.id == id)
            return &spec;
    }
    return nullptr;
}

const char* messageName(int id) {
    const MessageSpec* spec = messageSpec(id);
    return spec ? spec->name : "WM_UNKNOWN";
}

void followPortState(const EngineMessage& message) {
    if (message.id == WM_PORT_STATE && message.entry)
        message.entry->runFlag.store(runFlagFor(portStateOf(message)));
}

namespace {

template <typename T> const T* recordOf(const MessageRecord& record) {
    const auto* held = std::get_if<std::unique_ptr<T>>(&record);
    return held ? held->get() : nullptr;
}

} // namespace

const DataMag::SmsInfoData* EngineMessage::sms() const {
    return recordOf<DataMag::SmsInfoData>(record);
}

const DataMag::SmsStatus* EngineMessage::status() const {
    return recordOf<DataMag::SmsStatus>(record);
}

const DataMag::ReplyMessage* EngineMessage::reply() const {
    return recordOf<DataMag::ReplyMessage>(record);
}

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out.push_back(c);
        }
    }
    return out + "\"";
}

} // namespace

std::string describeMessage(const EngineMessage& message) {
    std::string line = messageName(message.id);
    line += " port=";
    line += message.entry ? std::to_string(message.entry->portNumber) : std::string("-");
    if (message.id == WM_PORT_STATE)
        line += " state=" + std::to_string(message.wParam);
    if (const DataMag::SmsInfoData* sms = message.sms()) {
        line += " id=" + std::to_string(sms->ID) + " mobile=" + sms->Mobile +
                " datatype=" + std::to_string(sms->DataType) + " message=" + quoted(sms->Message);
    } else if (const DataMag::SmsStatus* status = message.status()) {
        line += " mobile=" + status->Mobile + " status=" + status->Status +
                " time=" + status->ReceiveTime.toString();
    } else if (const DataMag::ReplyMessage* reply = message.reply()) {
        line += " mobile=" + reply->Mobile + " bandmobile=" + reply->BandMobile +
                " userid=" + reply->UserID + " time=" + reply->ReceiveTime.toString() +
                " message=" + quoted(reply->Message);
    }
    return line;
}

} // namespace Engine
