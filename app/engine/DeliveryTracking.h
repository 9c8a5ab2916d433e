#pragma once

#include "engine/codec/PduCodec.h"
#include "recstore/Records.h"

#include <optional>
#include <string_view>

namespace Engine {

class ComProcessWnd;

// The <mr> of the "+CMGS: <mr>" line in a submit's answer, 0..255.
std::optional<int> submitReference(std::string_view answer);

// Keeps the reference the modem gave one accepted part, so its report can be
// matched later; posts the message's change to pending. Failures are logged.
void noteSentPart(ComProcessWnd& link, const DataMag::SmsInfoData& record, int partNumber,
                  int partCount, std::string_view answer);

// Matches a decoded report to its sent part; on a match the status row gets
// the queue ID and a change of the message's delivery state is posted.
void matchStatusReport(ComProcessWnd& link, const StatusReportResult& report,
                       DataMag::SmsStatus& status);

// Marks messages without a final report in time as expired and posts them.
void expireDeliveries(ComProcessWnd& link);

} // namespace Engine
