#include "recstore/ReplyMsgDataSerialize.h"

#include "PageQuery.h"
#include "RowReader.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

namespace DataMag {

namespace {
constexpr const char* kTable = "ReceiveMsgData";
}

int ReplyMsgDataSerialize::getReplyMessageData(const std::string& condition, int pageSize,
                                               int pageIndex, std::vector<ReplyMessage>& rows) {
    return getReplyMessageData(SqlCondition{condition, {}}, pageSize, pageIndex, rows);
}

int ReplyMsgDataSerialize::getReplyMessageData(const SqlCondition& condition, int pageSize,
                                               int pageIndex, std::vector<ReplyMessage>& rows) {
    if (!connected())
        return 0;
    readPage(db(), kTable, condition.where, condition.params, pageSize, pageIndex, rows,
             [](CADORecordset& rs, ReplyMessage& row) { parseData(rs, row); });
    return 1;
}

int ReplyMsgDataSerialize::addReplyMessageData(const ReplyMessage& row) {
    if (!connected())
        return 0;
    db().execute("INSERT INTO ReceiveMsgData (Mobile, Message, ReceiveTime, UserID, BandMobile) "
                 "VALUES (?, ?, ?, ?, ?)",
                 {row.Mobile, row.Message, row.ReceiveTime, row.UserID, row.BandMobile});
    return 1;
}

int ReplyMsgDataSerialize::getReplyMessageDataCount(const std::string& condition) {
    return getReplyMessageDataCount(SqlCondition{condition, {}});
}

int ReplyMsgDataSerialize::getReplyMessageDataCount(const SqlCondition& condition) {
    if (!connected())
        return -1;
    return PageQuery::count(db(), kTable, condition.where, condition.params);
}

int ReplyMsgDataSerialize::deleteReplyMessageData(const std::string& condition) {
    if (!connected())
        return 0;
    db().execute("DELETE FROM ReceiveMsgData WHERE " + condition);
    return 1;
}

int ReplyMsgDataSerialize::parseData(CADORecordset& rs, ReplyMessage& row) {
    rs.getLong("ID", row.ID);
    rs.getText("Mobile", row.Mobile);
    rs.getText("Message", row.Message);
    rs.getDateTime("ReceiveTime", row.ReceiveTime);
    rs.getText("UserID", row.UserID);
    rs.getText("BandMobile", row.BandMobile);
    return 1;
}

} // namespace DataMag
