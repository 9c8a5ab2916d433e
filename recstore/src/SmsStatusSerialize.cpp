#include "recstore/SmsStatusSerialize.h"

#include "PageQuery.h"
#include "RowReader.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

namespace DataMag {

namespace {
constexpr const char* kTable = "SmsStatus";
}

int SmsStatusSerialize::getSmsStatusData(const std::string& condition, int pageSize, int pageIndex,
                                         std::vector<SmsStatus>& rows) {
    return getSmsStatusData(SqlCondition{condition, {}}, pageSize, pageIndex, rows);
}

int SmsStatusSerialize::getSmsStatusData(const SqlCondition& condition, int pageSize, int pageIndex,
                                         std::vector<SmsStatus>& rows) {
    if (!connected())
        return 0;
    readPage(db(), kTable, condition.where, condition.params, pageSize, pageIndex, rows,
             [](CADORecordset& rs, SmsStatus& row) { parseData(rs, row); });
    return 1;
}

int SmsStatusSerialize::addSmsStatusData(const SmsStatus& row) {
    if (!connected())
        return 0;
    if (row.QueueID > 0)
        db().execute(
            "INSERT INTO SmsStatus (Mobile, ReceiveTime, Status, QueueID) VALUES (?, ?, ?, ?)",
            {row.Mobile, row.ReceiveTime, row.Status, std::int64_t{row.QueueID}});
    else
        db().execute("INSERT INTO SmsStatus (Mobile, ReceiveTime, Status) VALUES (?, ?, ?)",
                     {row.Mobile, row.ReceiveTime, row.Status});
    return 1;
}

int SmsStatusSerialize::getSmsStatusDataCount(const std::string& condition) {
    return getSmsStatusDataCount(SqlCondition{condition, {}});
}

int SmsStatusSerialize::getSmsStatusDataCount(const SqlCondition& condition) {
    if (!connected())
        return -1;
    return PageQuery::count(db(), kTable, condition.where, condition.params);
}

int SmsStatusSerialize::deleteSmsStatusData(const std::string& condition) {
    if (!connected())
        return 0;
    db().execute("DELETE FROM SmsStatus WHERE " + condition);
    return 1;
}

int SmsStatusSerialize::parseData(CADORecordset& rs, SmsStatus& row) {
    rs.getLong("ID", row.ID);
    rs.getText("Mobile", row.Mobile);
    rs.getText("Status", row.Status);
    rs.getDateTime("ReceiveTime", row.ReceiveTime);
    rs.getLong("QueueID", row.QueueID);
    return 1;
}

} // namespace DataMag
