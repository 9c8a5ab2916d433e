#include "recstore/LiveFeedStore.h"

#include "RowReader.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"
#include "recstore/ReplyMsgDataSerialize.h"
#include "recstore/SmsDataSerialize.h"
#include "recstore/SmsStatusSerialize.h"

#include <string>

namespace DataMag {

std::vector<SmsInfoData> LiveFeedStore::sendsSince(const Common::DateTime& since, int limit) {
    std::vector<SmsInfoData> rows;
    if (connected())
        appendRows(db(),
                   "SELECT * FROM SmsQueueData WHERE DataType IN (2, 3) AND ClaimPort IS NULL "
                   "AND SendTime >= ? ORDER BY SendTime, ID LIMIT ?",
                   {since, std::int64_t{limit}}, rows, &SmsDataSerialize::parseData);
    return rows;
}

std::vector<SmsStatus> LiveFeedStore::statusesAfter(int lastId, int limit) {
    std::vector<SmsStatus> rows;
    if (connected())
        appendRows(db(), "SELECT * FROM SmsStatus WHERE ID > ? ORDER BY ID LIMIT ?",
                   {std::int64_t{lastId}, std::int64_t{limit}}, rows,
                   &SmsStatusSerialize::parseData);
    return rows;
}

std::vector<ReplyMessage> LiveFeedStore::repliesAfter(int lastId, int limit) {
    std::vector<ReplyMessage> rows;
    if (connected())
        appendRows(db(), "SELECT * FROM ReceiveMsgData WHERE ID > ? ORDER BY ID LIMIT ?",
                   {std::int64_t{lastId}, std::int64_t{limit}}, rows,
                   &ReplyMsgDataSerialize::parseData);
    return rows;
}

int LiveFeedStore::lastStatusId() {
    return lastId("SmsStatus");
}

int LiveFeedStore::lastReplyId() {
    return lastId("ReceiveMsgData");
}

int LiveFeedStore::lastId(const char* table) {
    if (!connected())
        return 0;
    CADORecordset rs(db());
    if (!rs.open(std::string("SELECT IFNULL(MAX(ID), 0) AS Last FROM ") + table) ||
        rs.recordCount() == 0)
        return 0;
    rs.moveFirst();
    int last = 0;
    rs.getLong("Last", last);
    return last;
}

} // namespace DataMag
