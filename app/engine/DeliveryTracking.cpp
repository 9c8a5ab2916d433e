/*
 * Ties the reference the modem gives each accepted part to the queued message, so that a later
 * status report can find it. References are first kept in the link's memory, then written to the
 * database with the message's outcome or just before a report is matched. Changes of delivery
 * state go to the main window through the link's thread. Database failures are logged here and not
 * passed on, so they do not interrupt the link.
 */
#include "engine/DeliveryTracking.h"

#include "corekit/Log.h"
#include "engine/ComProcessWnd.h"
#include "engine/ComThread.h"
#include "facade/DeliveryOp.h"
#include "recstore/CADOException.h"

#include <charconv>
#include <string>

namespace Engine {

namespace {

void post(ComProcessWnd& link, const DataMag::DeliveryChange& change) {
    if (!change.changed)
        return;
    if (ComThread* thread = link.thread())
        thread->postDeliveryChange(DeliveryNotice{change.queueId, change.state, change.code});
}

void logFailure(const char* what, int port, const DataMag::CADOException& e) {
    Common::logMessage(std::string(what) + " for comport" + std::to_string(port) +
                           " failed: " + e.getDescription(),
                       Common::LogLevelError);
}

} // namespace

// Reads the number after the marker: "+CMGS: 37" gives 37, whatever follows the digits. A message
// reference is one octet, so "+CMGS: 300" gives nothing, as does an answer without the marker.
std::optional<int> submitReference(std::string_view answer) {
    constexpr std::string_view kMarker = "+CMGS:";
    const std::size_t at = answer.find(kMarker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t pos = at + kMarker.size();
    // std::from_chars does not skip blanks itself. It does accept a minus sign, hence the check
    // for negative values below; a number too large for an int comes back as an error.
    while (pos < answer.size() && answer[pos] == ' ')
        ++pos;
    int value = 0;
    const char* begin = answer.data() + pos;
    const char* end = answer.data() + answer.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop == begin || value < 0 || value > 255)
        return std::nullopt;
    return value;
}

void noteSentPart(ComProcessWnd& link, const DataMag::SmsInfoData& record, int partNumber,
                  int partCount, std::string_view answer) {
    const std::optional<int> reference = submitReference(answer);
    if (!reference) {
        Common::logMessage("comport" + std::to_string(link.portNumber()) +
                               ": no message reference in the answer to part " +
                               std::to_string(partNumber) + " of message " +
                               std::to_string(record.ID) + "; its report cannot be matched",
                           Common::LogLevelWarning);
        return;
    }
    DataMag::SentPart part;
    part.queueId = record.ID;
    part.partNumber = partNumber;
    part.partCount = partCount;
    part.port = link.portNumber();
    part.reference = *reference;
    part.mobile = normaliseNumber(record.Mobile);
    part.sentTime = DeliveryOp::now();
    // Only memory is touched here; the database write is left to saveSentParts.
    link.keepSentPart(std::move(part));
}

void saveSentParts(ComProcessWnd& link) {
    // Taking the parts empties the link's list, so a repeated call writes nothing twice. The try
    // sits inside the loop so that one failed write does not hold back the remaining parts; the
    // failed part is logged and not put back.
    for (const DataMag::SentPart& part : link.takeSentParts()) {
        try {
            post(link, DeliveryOp::recordSentPart(part));
        } catch (const DataMag::CADOException& e) {
            logFailure("keeping a message reference", link.portNumber(), e);
        }
    }
}

void postDeliveryChange(ComProcessWnd& link, const DataMag::DeliveryChange& change) {
    post(link, change);
}

void matchStatusReport(ComProcessWnd& link, const StatusReportResult& report,
                       DataMag::SmsStatus& status) {
    // A report that came with the answer, before the outcome was written.
    saveSentParts(link);
    try {
        const std::optional<DataMag::DeliveryChange> change = DeliveryOp::matchReport(
            link.portNumber(), report.reference, report.recipient, report.statusOctet);
        // Without a match, or when the database call fails, status.QueueID stays as the caller set
        // it.
        if (!change)
            return;
        status.QueueID = change->queueId;
        post(link, *change);
    } catch (const DataMag::CADOException& e) {
        logFailure("matching a status report", link.portNumber(), e);
    }
}

void expireDeliveries(ComProcessWnd& link) {
    try {
        // No port is passed to expireOverdue, so the entry in these notices names the link that
        // ran the check, not necessarily the port that sent the message.
        for (const DataMag::DeliveryChange& change : DeliveryOp::expireOverdue())
            post(link, change);
    } catch (const DataMag::CADOException& e) {
        logFailure("expiring delivery reports", link.portNumber(), e);
    }
}

} // namespace Engine
