#pragma once

#include "corekit/DateTime.h"
#include "recstore/DataSerialize.h"
#include "recstore/Records.h"

#include <vector>

namespace DataMag {

// What the live pages of a desk read from a database that several hosts
// share: the sends finished since a time, and the status reports and
// replies stored after an ID. Each list is in the order it happened and
// holds at most limit rows.
class LiveFeedStore : public DataSerialize {
public:
    // Sent and failed rows whose attempt ended at or after since (rows in
    // flight are left out).
    std::vector<SmsInfoData> sendsSince(const Common::DateTime& since, int limit);
    std::vector<SmsStatus> statusesAfter(int lastId, int limit);
    std::vector<ReplyMessage> repliesAfter(int lastId, int limit);
    // The newest ID of the tables, so a desk starts with what comes next.
    int lastStatusId();
    int lastReplyId();

private:
    int lastId(const char* table);
};

} // namespace DataMag
