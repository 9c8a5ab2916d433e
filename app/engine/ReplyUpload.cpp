/*
 * Turns a reply received on a port into an outbox row and builds the form body that is later
 * posted for it. uploadReply runs on the link's side and only queues; the uploader thread calls
 * buildReplyForm and reads URL and key through replyUploadSetting at each attempt, so a changed
 * setting also applies to replies already queued.
 */
#include "engine/ReplyUpload.h"

#include "corekit/Log.h"
#include "engine/AnsiCodePage.h"
#include "engine/ComProcessWnd.h"
#include "engine/ComportManager.h"
#include "engine/PortEntry.h"
#include "engine/ReplyOutbox.h"
#include "facade/SystemSettingOp.h"
#include "recstore/CADOException.h"

#include <cstdio>

namespace Engine {

namespace {

bool keptAsIs(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '.' || byte == '_';
}

// The code page conversion comes first, because the percent codes must stand for the service's
// bytes and not for the UTF-8 ones.
std::string encodedField(const std::string& utf8) {
    return urlEncodeBytes(toAnsiCodePage(utf8));
}

} // namespace

// An unreadable setting looks the same as an empty one: uploadReply then queues nothing, and a
// reply already queued is tried again later.
std::string replyUploadSetting(const char* name) {
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (!settings)
        return {};
    try {
        return settings->getItemValue(name);
    } catch (const DataMag::CADOException& e) {
        Common::logMessage(std::string("setting ") + name +
                               " cannot be read: " + e.getDescription(),
                           Common::LogLevelError);
        return {};
    }
}

std::string urlEncodeBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Worst case, each byte becoming three characters.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, since a plain char of 0x80 or more may be negative and would index outside
        // kHex after the shift.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            out.push_back('+');
        } else if (keptAsIs(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // High half first: byte 0xC4 becomes "%C4", and "a b+" as a whole becomes "a+b%2B".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

std::string formatReceiveTime(const Common::DateTime& time) {
    const bool valid = time.isValid();
    char text[64];
    // The precision counts digits without the sign, so an invalid time comes out as "-0001--01--01
    // -01:-01:-01".
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", valid ? time.year() : -1,
                  valid ? time.month() : -1, valid ? time.day() : -1, valid ? time.hour() : -1,
                  valid ? time.minute() : -1, valid ? time.second() : -1);
    return text;
}

std::string buildReplyForm(const std::string& key, const std::string& sender,
                           const std::string& portMobileNo, const std::string& portUserId,
                           const Common::DateTime& time, const std::string& replyText) {
    // Every outside value is form-encoded, so none can add or change a field;
    // digits, letters and hex keys come out byte for byte as they are.
    return "func=uploadcardreplymessage&key=" + encodedField(key) +
           "&mobile=" + encodedField(sender) + "&destmobile=" + encodedField(portMobileNo) +
           "&clientid=" + encodedField(portUserId) + "&receivetime=" + formatReceiveTime(time) +
           "&message=" + encodedField(replyText);
}

// Checks the port entry, its user id and the URL before anything is written, so ports without
// upload cost no database insert.
void uploadReply(const std::string& sender, const std::string& replyText,
                 const Common::DateTime& time, const ComProcessWnd& link) {
    ComportManager* manager = ComportManager::getSingletonPtr();
    const PortEntry* entry = manager ? manager->findPortEntry(link.portNumber()) : nullptr;
    if (!entry)
        return;
    OutboxEntry queued;
    queued.portUserId = entry->userId();
    if (queued.portUserId.empty())
        return;
    if (replyUploadSetting(kReplyUploadUrlSetting).empty())
        return;
    queued.port = link.portNumber();
    queued.sender = sender;
    queued.text = replyText;
    queued.receiveTime = time;
    // Number and user id are copied into the row, so a later change of the port entry does not
    // alter a queued reply.
    queued.portMobileNo = entry->mobileNo();
    // Sent by the program's uploader thread: the link never waits for the service.
    if (ReplyOutbox::enqueue(queued))
        manager->wakeReplyUploader();
}

} // namespace Engine
