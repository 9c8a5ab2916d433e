#include "engine/IncomingHandling.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "engine/ComProcessWnd.h"
#include "engine/ComThread.h"
#include "engine/DeliveryTracking.h"
#include "engine/PortEntry.h"
#include "engine/ReplyUpload.h"
#include "engine/codec/AtCommands.h"
#include "engine/codec/PduCodec.h"
#include "facade/ScopedStore.h"
#include "recstore/CADOException.h"

#include <optional>

namespace Engine {

namespace {

Common::DateTime receiveTimeOf(const DecodedTime& decoded) {
    return decoded.valid ? decoded.time : Common::DateTime::invalid();
}

// Stores through a store of its own, as the pages do; false when the record
// could not be stored.
template <typename Store, typename Record>
bool storeRecord(const Record& record, int (Store::*add)(const Record&), const char* what,
                 int port) {
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    if (!environment)
        return false;
    try {
        ScopedStore<Store> store(environment->getDatabasePath(),
                                 environment->getDatabasePassword());
        if (store && ((*store).*add)(record) == 1)
            return true;
        Common::logMessage(std::string(what) + " of comport" + std::to_string(port) +
                               " not stored: database not available",
                           Common::LogLevelError);
    } catch (const DataMag::CADOException& e) {
        Common::logMessage(std::string(what) + " of comport" + std::to_string(port) +
                               " not stored: " + e.getDescription(),
                           Common::LogLevelError);
    }
    return false;
}

void logUndecodable(const char* what, int port, const std::string& pdu) {
    Common::logMessage(std::string("undecodable ") + what + " on comport" + std::to_string(port) +
                           ": " + pdu,
                       Common::LogLevelWarning);
}

// A decoded DELIVER PDU: the reply to store, and whether it goes to the
// reply-collection service (a part still waiting for the others does not).
struct IncomingReply {
    DataMag::ReplyMessage reply;
    bool upload = false;
};

// Decodes and builds the reply of one DELIVER PDU; nullopt when the PDU cannot
// be decoded (it is logged).
std::optional<IncomingReply> replyFromPdu(const std::string& pdu, ComProcessWnd& link) {
    const DeliverResult decoded = decodeDeliverPdu(pdu);
    if (decoded.undecodable) {
        logUndecodable("message", link.portNumber(), pdu);
        return std::nullopt;
    }
    IncomingReply incoming;
    DataMag::ReplyMessage& reply = incoming.reply;
    reply.Mobile = decoded.sender;
    reply.Message = markReplyText(decoded.text);
    reply.ReceiveTime = receiveTimeOf(decoded.time);
    if (const PortEntry* entry = link.portEntry()) {
        reply.BandMobile = entry->mobileNo();
        reply.UserID = entry->userId();
    }
    incoming.upload = !decoded.text.empty();
    return incoming;
}

// The upload comes after storing: a slow or hanging service must not hold a
// reply that exists nowhere else.
void uploadIfWanted(const IncomingReply& incoming, ComProcessWnd& link) {
    if (incoming.upload)
        uploadReply(incoming.reply.Mobile, incoming.reply.Message, incoming.reply.ReceiveTime,
                    link);
}

bool storeReply(const DataMag::ReplyMessage& reply, int port) {
    return storeRecord<DataMag::ReplyMsgDataSerialize>(
        reply, &DataMag::ReplyMsgDataSerialize::addReplyMessageData, "reply", port);
}

// The storage index between the marker and the first ",", blanks allowed in front.
// A PDU whose first TPDU octet has message type 2: a status report the
// modem kept on the SIM.
bool isStatusReportPdu(const std::string& pdu) {
    auto hexValue = [&](std::size_t at) -> int {
        if (at + 2 > pdu.size())
            return -1;
        int value = 0;
        for (std::size_t i = at; i < at + 2; ++i) {
            const char c = pdu[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    };
    const int serviceCentreLength = hexValue(0);
    if (serviceCentreLength < 0)
        return false;
    const int firstOctet = hexValue(2 + 2 * static_cast<std::size_t>(serviceCentreLength));
    return firstOctet >= 0 && (firstOctet & 0x03) == 0x02;
}

std::optional<int> listingIndex(const std::string& header) {
    std::size_t pos = 0;
    while (pos < header.size() && header[pos] == ' ')
        ++pos;
    int index = 0;
    bool any = false;
    for (; pos < header.size() && header[pos] >= '0' && header[pos] <= '9'; ++pos) {
        index = index * 10 + (header[pos] - '0');
        any = true;
        if (index > 1000000)
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    return index;
}

} // namespace

std::string markReplyText(const std::string& decodedText) {
    return decodedText.empty() ? std::string(kIncompleteReplyText) : decodedText;
}

void handleDeliverNotices(const std::string& text, ComProcessWnd& link) {
    for (const ResponseEntry& entry : extractEntries(text, kDeliverMarker)) {
        if (!entry.terminated)
            continue;
        const std::optional<IncomingReply> incoming = replyFromPdu(entry.pdu, link);
        if (!incoming)
            continue;
        // Posted first, so the live page shows it even when storing fails; and
        // uploaded even then, since the modem keeps no copy of a routed message.
        if (ComThread* thread = link.thread())
            thread->postReply(incoming->reply);
        storeReply(incoming->reply, link.portNumber());
        uploadIfWanted(*incoming, link);
    }
}

void handleStatusNotices(const std::string& text, ComProcessWnd& link) {
    for (const ResponseEntry& entry : extractEntries(text, kStatusReportMarker)) {
        if (!entry.terminated)
            continue;
        storeStatusReport(entry.pdu, link, true);
    }
}

bool storeStatusReport(const std::string& pdu, ComProcessWnd& link, bool post) {
    const StatusReportResult decoded = decodeStatusReportPdu(pdu);
    if (decoded.undecodable) {
        logUndecodable("status report", link.portNumber(), pdu);
        return true; // its PDU is in the log; keeping it would only repeat that
    }
    DataMag::SmsStatus status;
    status.Mobile = decoded.recipient;
    status.Status = decoded.status;
    status.ReceiveTime = receiveTimeOf(decoded.time);
    matchStatusReport(link, decoded, status);
    if (ComThread* thread = link.thread(); thread && post)
        thread->postStatusReport(status);
    return storeRecord<DataMag::SmsStatusSerialize>(
        status, &DataMag::SmsStatusSerialize::addSmsStatusData, "status report", link.portNumber());
}

std::vector<int> handleListing(const std::string& text, ComProcessWnd& link) {
    std::vector<int> deletable;
    for (const ResponseEntry& entry : extractEntries(text, kListingMarker)) {
        const std::optional<int> index = listingIndex(entry.header);
        // An entry cut short stays on the SIM; the next listing brings it whole.
        if (!index || !entry.terminated)
            continue;
        if (isStatusReportPdu(entry.pdu)) {
            if (storeStatusReport(entry.pdu, link, false))
                deletable.push_back(*index);
            continue;
        }
        const std::optional<IncomingReply> incoming = replyFromPdu(entry.pdu, link);
        // Undecodable: its PDU is in the log, keeping it would only repeat that.
        if (!incoming) {
            deletable.push_back(*index);
            continue;
        }
        // One that cannot be stored stays on the SIM and is uploaded when the
        // next listing stores it, so the service does not get it twice.
        if (storeReply(incoming->reply, link.portNumber())) {
            uploadIfWanted(*incoming, link);
            deletable.push_back(*index);
        }
    }
    return deletable;
}

} // namespace Engine
