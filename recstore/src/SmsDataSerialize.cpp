#include "recstore/SmsDataSerialize.h"

#include "BatchInsert.h"
#include "PageQuery.h"
#include "RowReader.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

namespace DataMag {

namespace {

constexpr const char* kTable = "SmsQueueData";

const std::string kInsert =
    "INSERT INTO SmsQueueData (USERID, Mobile, Message, DataType, ComPort, SendCount) "
    "VALUES (?, ?, ?, ?, ?, ?)";

// The oldest row of the type bound to the port, and the oldest unbound one:
// each arm walks the (DataType, ComPort) index in ID order, so the claim stays
// cheap however long the queue is.
const std::string kClaim =
    "SELECT * FROM (SELECT * FROM SmsQueueData WHERE DataType = ? AND ComPort = ? "
    "ORDER BY ID LIMIT 1) "
    "UNION ALL SELECT * FROM (SELECT * FROM SmsQueueData WHERE DataType = ? AND ComPort = 0 "
    "ORDER BY ID LIMIT 1) "
    "ORDER BY ID LIMIT 1";

SqlParams insertParams(const SmsInfoData& row) {
    return {row.USERID,
            row.Mobile,
            row.Message,
            std::int64_t{row.DataType},
            std::int64_t{row.ComPort},
            std::int64_t{row.SendCount}};
}

} // namespace

int SmsDataSerialize::getSmsData(const std::string& condition, int pageSize, int pageIndex,
                                 std::vector<SmsInfoData>& rows) {
    return getSmsData(SqlCondition{condition, {}}, pageSize, pageIndex, rows);
}

int SmsDataSerialize::getSmsData(const SqlCondition& condition, int pageSize, int pageIndex,
                                 std::vector<SmsInfoData>& rows) {
    if (!connected())
        return 0;
    appendRows(db(), PageQuery::page(kTable, condition.where, pageSize, pageIndex),
               PageQuery::pageParams(condition.params, pageIndex), rows,
               [this](CADORecordset& rs, SmsInfoData& row) { parseData(rs, row); });
    return 1;
}

int SmsDataSerialize::getOneSmsData(int dataType, std::int32_t port, SmsInfoData& row) {
    if (!connected())
        return 0;
    CADORecordset rs(db());
    const SqlParams params{std::int64_t{dataType}, std::int64_t{port}, std::int64_t{dataType}};
    if (!rs.open(kClaim, params) || rs.recordCount() == 0)
        return 0;
    rs.moveFirst();
    parseData(rs, row);
    return 1;
}

int SmsDataSerialize::addSmsData(const SmsInfoData& row) {
    if (!connected())
        return 0;
    db().execute(kInsert, insertParams(row));
    return 1;
}

int SmsDataSerialize::addSmsDatas(const std::vector<SmsInfoData>& rows) {
    if (!connected())
        return 0;
    insertInOneTransaction(
        db(), rows, [this](const SmsInfoData& row) { db().execute(kInsert, insertParams(row)); });
    return 1;
}

int SmsDataSerialize::getSmsDataCount(const std::string& condition) {
    return getSmsDataCount(SqlCondition{condition, {}});
}

int SmsDataSerialize::getSmsDataCount(const SqlCondition& condition) {
    if (!connected())
        return -1;
    return readCount(db(), PageQuery::count(kTable, condition.where), condition.params);
}

int SmsDataSerialize::updateSmsDataStatus(std::int32_t id, int dataType, bool markSent) {
    if (!connected())
        return 0;
    if (markSent) {
        db().execute("UPDATE SmsQueueData SET DataType = ?, SendCount = IFNULL(SendCount, 0) + 1, "
                     "SendTime = ? WHERE ID = ?",
                     {std::int64_t{dataType}, DateTime::now(), std::int64_t{id}});
    } else {
        db().execute("UPDATE SmsQueueData SET DataType = ? WHERE ID = ?",
                     {std::int64_t{dataType}, std::int64_t{id}});
    }
    return 1;
}

int SmsDataSerialize::parseData(CADORecordset& rs, SmsInfoData& row) {
    rs.getLong("ID", row.ID);
    rs.getText("USERID", row.USERID);
    rs.getText("Mobile", row.Mobile);
    rs.getText("Message", row.Message);
    rs.getDateTime("ReceiveTime", row.ReceiveTime);
    rs.getDateTime("SendTime", row.SendTime);
    rs.getLong("DataType", row.DataType);
    rs.getLong("ComPort", row.ComPort);
    rs.getLong("SendCount", row.SendCount);
    return 1;
}

} // namespace DataMag
