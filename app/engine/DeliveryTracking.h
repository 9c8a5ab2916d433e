#pragma once

#include "engine/codec/PduCodec.h"
#include "recstore/DeliveryStore.h"
#include "recstore/Records.h"

#include <optional>
#include <string_view>

namespace Engine {

class ComProcessWnd;

// The <mr> of the "+CMGS: <mr>" line in a submit's answer, 0..255.
std::optional<int> submitReference(std::string_view answer);

// Keeps the reference the modem gave one accepted part, so its report can be
// matched later: with the link, to be written with the message's outcome (one
// commit per message), or by saveSentParts when a report comes first.
void noteSentPart(ComProcessWnd& link, const DataMag::SmsInfoData& record, int partNumber,
                  int partCount, std::string_view answer);

// Writes the parts the link keeps and posts the message's change to pending.
// Failures are logged.
void saveSentParts(ComProcessWnd& link);
// Posts a change of a message's delivery state when it changed.
void postDeliveryChange(ComProcessWnd& link, const DataMag::DeliveryChange& change);
// Matches a decoded report to its sent part (written first if still kept); on a match the status
// row gets the queue ID and a change of the message's delivery state is posted.
void matchStatusReport(ComProcessWnd& link, const StatusReportResult& report,
                       DataMag::SmsStatus& status);

// Marks messages without a final report in time as expired and posts them.
void expireDeliveries(ComProcessWnd& link);

} // namespace Engine
