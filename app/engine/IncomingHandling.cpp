#include "engine/IncomingHandling.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "engine/ComProcessWnd.h"
#include "engine/ComThread.h"
#include "engine/DeliveryTracking.h"
#include "engine/IncomingSpool.h"
#include "engine/PortEntry.h"
#include "engine/ReplyUpload.h"
#include "engine/codec/AtCommands.h"
#include "engine/codec/PduCodec.h"
#include "facade/CampaignOp.h"
#include "facade/ScopedStore.h"
#include "recstore/CADOException.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/statvfs.h>

namespace Engine {

namespace {

// The store's error, with a full disk named as such: SQLite reports a write
// that found no space as an I/O error as often as "database or disk is full".
std::string describeStoreFailure(const DataMag::CADOException& e, const std::string& databasePath) {
    const int primary = static_cast<int>(e.getCode() & 0xff);
    if (primary == SQLITE_FULL)
        return "disk full: " + e.getDescription();
    if (primary == SQLITE_IOERR) {
        const std::string folder = databasePath.substr(0, databasePath.find_last_of('/') + 1);
        struct statvfs space {};
        if (::statvfs(folder.empty() ? "." : folder.c_str(), &space) == 0 && space.f_bavail == 0)
            return "disk full: " + e.getDescription();
    }
    return e.getDescription();
}

Common::DateTime receiveTimeOf(const DecodedTime& decoded) {
    return decoded.valid ? decoded.time : Common::DateTime::invalid();
}

// Stores through a store of its own, as the pages do; false with the reason
// in error when the record could not be stored.
template <typename Store, typename Record>
bool storeRecord(const Record& record, int (Store::*add)(const Record&), std::string& error) {
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    if (!environment) {
        error = "no database configured";
        return false;
    }
    try {
        ScopedStore<Store> store(environment->getDatabasePath(),
                                 environment->getDatabasePassword());
        if (store && ((*store).*add)(record) == 1)
            return true;
        error = "database not available";
    } catch (const DataMag::CADOException& e) {
        error = describeStoreFailure(e, environment->getDatabasePath());
    }
    return false;
}

// Records that neither the database nor the spool could take.
struct MemoryBacklog {
    std::mutex mutex;
    std::vector<IncomingSpool::Record> records;
};

MemoryBacklog& memoryBacklog() {
    static MemoryBacklog backlog;
    return backlog;
}

void holdInMemory(const IncomingSpool::Record& record) {
    MemoryBacklog& backlog = memoryBacklog();
    std::lock_guard lock(backlog.mutex);
    backlog.records.push_back(record);
}

bool storeAny(const IncomingSpool::Record& record, std::string& error) {
    if (const auto* reply = std::get_if<DataMag::ReplyMessage>(&record))
        return storeRecord<DataMag::ReplyMsgDataSerialize>(
            *reply, &DataMag::ReplyMsgDataSerialize::addReplyMessageData, error);
    return storeRecord<DataMag::SmsStatusSerialize>(std::get<DataMag::SmsStatus>(record),
                                                    &DataMag::SmsStatusSerialize::addSmsStatusData,
                                                    error);
}

// Writes what waits in memory to the database, or else to the spool.
void flushMemoryBacklog(const std::string& databasePath) {
    MemoryBacklog& backlog = memoryBacklog();
    std::vector<IncomingSpool::Record> waiting;
    {
        std::lock_guard lock(backlog.mutex);
        waiting.swap(backlog.records);
    }
    std::size_t written = 0;
    for (const IncomingSpool::Record& record : waiting) {
        std::string error;
        if (storeAny(record, error) || IncomingSpool::append(databasePath, record, error))
            ++written;
        else
            holdInMemory(record);
    }
    if (written > 0)
        Common::logMessage(std::to_string(written) + " received records kept in memory written",
                           Common::LogLevelInfo);
}

bool memoryBacklogEmpty() {
    MemoryBacklog& backlog = memoryBacklog();
    std::lock_guard lock(backlog.mutex);
    return backlog.records.empty();
}

// A received notice exists nowhere else: what the database does not take now
// goes to the spool, and only when that fails too is it lost (and logged).
template <typename Store, typename Record>
void storeNotice(const Record& record, int (Store::*add)(const Record&), const char* what,
                 const std::string& sender, int port) {
    std::string error;
    if (storeRecord<Store>(record, add, error)) {
        replayIncomingSpool();
        return;
    }
    const std::string subject =
        std::string(what) + " from \"" + sender + "\" on comport" + std::to_string(port);
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    std::string spoolError = "no database configured";
    if (environment && IncomingSpool::append(environment->getDatabasePath(), record, spoolError)) {
        Common::logMessage(subject + " not stored (" + error + "); kept in the spool",
                           Common::LogLevelWarning);
        return;
    }
    // A full disk takes both: the record waits in memory for space to return.
    holdInMemory(record);
    Common::logMessage(subject + " not stored (" + error + ") nor spooled (" + spoolError +
                           "); kept in memory until there is room",
                       Common::LogLevelError);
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
    bool partial = false;  // its message still misses parts
    bool repeated = false; // a part received before
    std::string partKey;   // the concatenated message it belongs to
};

// SIM storage indexes of listed parts whose message is not whole yet, per
// port and message: they leave the SIM together once the message is stored.
class ListedParts {
public:
    void remember(int port, const std::string& key, int index) {
        std::lock_guard lock(mutex_);
        std::vector<int>& indexes = parts_[{port, key}];
        if (std::find(indexes.begin(), indexes.end(), index) == indexes.end())
            indexes.push_back(index);
    }
    std::vector<int> take(int port, const std::string& key) {
        std::lock_guard lock(mutex_);
        const auto found = parts_.find({port, key});
        if (found == parts_.end())
            return {};
        std::vector<int> indexes = std::move(found->second);
        parts_.erase(found);
        return indexes;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<int, std::string>, std::vector<int>> parts_;
};

ListedParts& listedParts() {
    static ListedParts parts;
    return parts;
}

// Decodes and builds the reply of one DELIVER PDU; nullopt when the PDU cannot
// be decoded (it is logged).
std::optional<IncomingReply> replyFromPdu(const std::string& pdu, ComProcessWnd& link) {
    const DeliverResult decoded = decodeDeliverPdu(pdu);
    if (decoded.undecodable) {
        logUndecodable("message", link.portNumber(), pdu);
        return std::nullopt;
    }
    if (decoded.sender.empty())
        Common::logMessage("reply without a sender on comport" + std::to_string(link.portNumber()) +
                               ", stored with the sender empty: " + pdu,
                           Common::LogLevelWarning);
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
    incoming.partial = decoded.partial;
    incoming.repeated = decoded.repeatedPart;
    incoming.partKey = decoded.partKey;
    return incoming;
}

// The upload comes after storing: a slow or hanging service must not hold a
// reply that exists nowhere else.
void uploadIfWanted(const IncomingReply& incoming, ComProcessWnd& link) {
    if (incoming.upload)
        uploadReply(incoming.reply.Mobile, incoming.reply.Message, incoming.reply.ReceiveTime,
                    link);
}

// A whole reply that is an unsubscribe word puts its sender on the
// blacklist; the reply itself is stored either way.
void optOutIfAsked(const IncomingReply& incoming, int port) {
    if (incoming.partial)
        return;
    try {
        CampaignOp::applyOptOut(incoming.reply.Mobile, incoming.reply.Message);
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("opt-out of \"" + incoming.reply.Mobile + "\" on comport" +
                               std::to_string(port) + " not recorded: " + e.getDescription(),
                           Common::LogLevelError);
    }
}

// A listed reply that cannot be stored stays on the SIM, so it is not spooled.
bool storeListedReply(const DataMag::ReplyMessage& reply, int port) {
    std::string error;
    if (storeRecord<DataMag::ReplyMsgDataSerialize>(
            reply, &DataMag::ReplyMsgDataSerialize::addReplyMessageData, error)) {
        replayIncomingSpool();
        return true;
    }
    Common::logMessage("listed reply from \"" + reply.Mobile + "\" of comport" +
                           std::to_string(port) + " not stored, left on the SIM: " + error,
                       Common::LogLevelError);
    return false;
}

void storeReply(const DataMag::ReplyMessage& reply, int port) {
    storeNotice<DataMag::ReplyMsgDataSerialize>(
        reply, &DataMag::ReplyMsgDataSerialize::addReplyMessageData, "reply", reply.Mobile, port);
}

// A status report from a notice: stored, else spooled.
void storeStatusNotice(const DataMag::SmsStatus& status, int port) {
    storeNotice<DataMag::SmsStatusSerialize>(status, &DataMag::SmsStatusSerialize::addSmsStatusData,
                                             "status report", status.Mobile, port);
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

void replayIncomingSpool() {
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    if (!environment)
        return;
    if (!memoryBacklogEmpty())
        flushMemoryBacklog(environment->getDatabasePath());
    if (!IncomingSpool::holdsRecords(environment->getDatabasePath()))
        return;
    try {
        const int stored = IncomingSpool::replay(environment->getDatabasePath(),
                                                 environment->getDatabasePassword());
        if (stored > 0)
            Common::logMessage(std::to_string(stored) + " spooled records stored",
                               Common::LogLevelInfo);
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("spooled records not stored yet: " +
                               describeStoreFailure(e, environment->getDatabasePath()),
                           Common::LogLevelWarning);
    }
}

std::string markReplyText(const std::string& decodedText) {
    return decodedText.empty() ? std::string(kIncompleteReplyText) : decodedText;
}

std::vector<int> handleDeliverNotices(const std::string& text, ComProcessWnd& link) {
    std::vector<int> deletable;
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
        optOutIfAsked(*incoming, link.portNumber());
        uploadIfWanted(*incoming, link);
        // The last part came routed: the listed ones of its message may go now.
        if (!incoming->partial && !incoming->partKey.empty()) {
            const std::vector<int> listed =
                listedParts().take(link.portNumber(), incoming->partKey);
            deletable.insert(deletable.end(), listed.begin(), listed.end());
        }
    }
    return deletable;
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
    if (post) {
        storeStatusNotice(status, link.portNumber());
        return true;
    }
    // A listed report that cannot be stored stays on the SIM, so it is not spooled.
    std::string error;
    if (storeRecord<DataMag::SmsStatusSerialize>(
            status, &DataMag::SmsStatusSerialize::addSmsStatusData, error)) {
        replayIncomingSpool();
        return true;
    }
    Common::logMessage("listed status report for \"" + status.Mobile + "\" of comport" +
                           std::to_string(link.portNumber()) +
                           " not stored, left on the SIM: " + error,
                       Common::LogLevelError);
    return false;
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
        // A part stays on the SIM until its whole message is stored; listed
        // again, it is known and stores nothing twice.
        if (incoming->partial) {
            if (!incoming->repeated)
                storeListedReply(incoming->reply, link.portNumber());
            listedParts().remember(link.portNumber(), incoming->partKey, *index);
            continue;
        }
        // One that cannot be stored stays on the SIM and is uploaded when the
        // next listing stores it, so the service does not get it twice.
        if (storeListedReply(incoming->reply, link.portNumber())) {
            optOutIfAsked(*incoming, link.portNumber());
            uploadIfWanted(*incoming, link);
            deletable.push_back(*index);
            if (!incoming->partKey.empty()) {
                const std::vector<int> listed =
                    listedParts().take(link.portNumber(), incoming->partKey);
                deletable.insert(deletable.end(), listed.begin(), listed.end());
            }
        }
    }
    return deletable;
}

} // namespace Engine
