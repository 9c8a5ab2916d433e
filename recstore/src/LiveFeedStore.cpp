#include "recstore/LiveFeedStore.h"

#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

#include <string>

namespace DataMag {

std::vector<SmsInfoData> LiveFeedStore::sendsSince(const Common::DateTime& since, int limit) {
    std::vector<SmsInfoData> rows;
    if (!connected())
        return rows;
    CADORecordset rs(db());
    if (!rs.open("SELECT ID, USERID, Mobile, Message, ReceiveTime, SendTime, DataType, ComPort, "
                 "SendCount, SentPort, FailReason FROM SmsQueueData WHERE DataType IN (2, 3) "
                 "AND ClaimPort IS NULL AND SendTime >= ? ORDER BY SendTime, ID LIMIT " +
                     std::to_string(limit),
                 {since}) ||
        rs.recordCount() == 0)
        return rows;
    for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
        SmsInfoData row;
        rs.getLong("ID", row.ID);
        rs.getText("USERID", row.USERID);
        rs.getText("Mobile", row.Mobile);
        rs.getText("Message", row.Message);
        rs.getDateTime("ReceiveTime", row.ReceiveTime);
        rs.getDateTime("SendTime", row.SendTime);
        rs.getLong("DataType", row.DataType);
        rs.getLong("ComPort", row.ComPort);
        rs.getLong("SendCount", row.SendCount);
        rs.getLong("SentPort", row.SentPort);
        rs.getText("FailReason", row.FailReason);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<SmsStatus> LiveFeedStore::statusesAfter(int lastId, int limit) {
    std::vector<SmsStatus> rows;
    if (!connected())
        return rows;
    CADORecordset rs(db());
    if (!rs.open("SELECT ID, Mobile, Status, ReceiveTime FROM SmsStatus WHERE ID > ? ORDER BY ID "
                 "LIMIT " +
                     std::to_string(limit),
                 {std::int64_t{lastId}}) ||
        rs.recordCount() == 0)
        return rows;
    for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
        SmsStatus row;
        rs.getLong("ID", row.ID);
        rs.getText("Mobile", row.Mobile);
        rs.getText("Status", row.Status);
        rs.getDateTime("ReceiveTime", row.ReceiveTime);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ReplyMessage> LiveFeedStore::repliesAfter(int lastId, int limit) {
    std::vector<ReplyMessage> rows;
    if (!connected())
        return rows;
    CADORecordset rs(db());
    if (!rs.open("SELECT ID, Mobile, Message, ReceiveTime, UserID, BandMobile FROM ReceiveMsgData "
                 "WHERE ID > ? ORDER BY ID LIMIT " +
                     std::to_string(limit),
                 {std::int64_t{lastId}}) ||
        rs.recordCount() == 0)
        return rows;
    for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
        ReplyMessage row;
        rs.getLong("ID", row.ID);
        rs.getText("Mobile", row.Mobile);
        rs.getText("Message", row.Message);
        rs.getDateTime("ReceiveTime", row.ReceiveTime);
        rs.getText("UserID", row.UserID);
        rs.getText("BandMobile", row.BandMobile);
        rows.push_back(std::move(row));
    }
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
