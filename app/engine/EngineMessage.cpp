#include "engine/EngineMessage.h"

#include "engine/PortEntry.h"

namespace Engine {

const char* messageName(int id) {
    switch (id) {
    case WM_PORT_RUN:
        return "WM_PORT_RUN";
    case WM_PORT_STATE:
        return "WM_PORT_STATE";
    case WM_PORT_BOUND:
        return "WM_PORT_BOUND";
    case WM_SMS_FAILED:
        return "WM_SMS_FAILED";
    case WM_SMS_SENT:
        return "WM_SMS_SENT";
    case WM_STATUS_REPORT:
        return "WM_STATUS_REPORT";
    case WM_REPLY_RECEIVED:
        return "WM_REPLY_RECEIVED";
    default:
        return "WM_UNKNOWN";
    }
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
