/*
 * Gives engine messages their names, typed access to their records and a one-line text form.
 * messageTraits() and messageName() both read kMessages, and the record accessors all go through
 * recordOf(), on which describeMessage() relies to find out what a message carries.
 * followPortState() is the one function here that changes something outside the message: it stores
 * into the port entry.
 */
#include "engine/EngineMessage.h"

#include "engine/PortEntry.h"

namespace Engine {

namespace {

// Searched by id, so the order of rows does not matter; an id without a row is reported as
// WM_UNKNOWN.
constexpr MessageTraits kMessages[] = {
    {WM_PORT_RUN, "WM_PORT_RUN", PortRowAction::None},
    {WM_PORT_STATE, "WM_PORT_STATE", PortRowAction::Refresh},
    {WM_PORT_BOUND, "WM_PORT_BOUND", PortRowAction::Add},
    {WM_SMS_FAILED, "WM_SMS_FAILED", PortRowAction::Refresh},
    {WM_SMS_SENT, "WM_SMS_SENT", PortRowAction::Refresh},
    {WM_STATUS_REPORT, "WM_STATUS_REPORT", PortRowAction::None},
    {WM_REPLY_RECEIVED, "WM_REPLY_RECEIVED", PortRowAction::None},
    {WM_DELIVERY_CHANGED, "WM_DELIVERY_CHANGED", PortRowAction::None},
    {WM_MODEM_HEALTH, "WM_MODEM_HEALTH", PortRowAction::Refresh},
    {WM_QUEUE_WAKE, "WM_QUEUE_WAKE", PortRowAction::None},
};

} // namespace

const MessageTraits* messageTraits(int id) {
    for (const MessageTraits& traits : kMessages) {
        if (traits.id == id)
            return &traits;
    }
    return nullptr;
}

const char* messageName(int id) {
    const MessageTraits* traits = messageTraits(id);
    return traits ? traits->name : "WM_UNKNOWN";
}

void followPortState(const EngineMessage& message) {
    // The entry is optional in a message, so a state without one is ignored.
    if (message.id == WM_PORT_STATE && message.entry)
        message.entry->runFlag.store(runFlagFor(portStateOf(message)));
}

namespace {

template <typename T> const T* recordOf(const MessageRecord& record) {
    // Null comes back both when the variant holds another type and when the held pointer is empty,
    // so callers need a single check. The result is borrowed and lives only as long as the message
    // keeps its record.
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

const DeliveryNotice* EngineMessage::delivery() const {
    return recordOf<DeliveryNotice>(record);
}

const HealthNotice* EngineMessage::health() const {
    return recordOf<HealthNotice>(record);
}

const char* deliveryWord(int state) {
    // Still trying is pending to a reader: the final report is yet to come.
    switch (state) {
    case 1:
        return "delivered";
    case 2:
        return "failed";
    case 4:
        return "expired";
    // State 3 ends here as well; describeMessage() adds trying=1 to tell it from plain pending.
    default:
        return "pending";
    }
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
        // Backslashes are doubled so that a text holding a backslash and the letter n stays
        // distinct from a real line feed. Characters other than these four pass through unchanged.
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
    // A dash stands for a message that concerns no port entry.
    line += message.entry ? std::to_string(message.entry->portNumber) : std::string("-");
    if (message.id == WM_PORT_STATE)
        line += " state=" + std::to_string(message.wParam);
    // The variant holds one record at a time, so at most one of these branches adds fields; a
    // message without a record ends after the port and state.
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
    } else if (const DeliveryNotice* delivery = message.delivery()) {
        line += " id=" + std::to_string(delivery->queueId) +
                " delivery=" + deliveryWord(delivery->state);
        if (delivery->state == 3)
            line += " trying=1";
        // The code is printed for failed messages only, as it has no meaning in the other states.
        if (delivery->state == 2)
            line += " code=" + std::to_string(delivery->code);
    } else if (const HealthNotice* health = message.health()) {
        // An rssi of 20 gives -113 + 2 * 20 = -73 dBm; the unknown value 99 gives dbm=0.
        line += " signal=" + std::to_string(health->rssi) +
                " dbm=" + std::to_string(health->dbm()) +
                " registration=" + std::to_string(health->registration) +
                " operator=" + quoted(health->operatorName) + " sim=" + quoted(health->simState) +
                " ready=" + (health->ready ? "1" : "0");
    }
    return line;
}

} // namespace Engine
