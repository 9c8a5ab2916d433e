#include "recstore/ComportDataSerialize.h"

#include "RowReader.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

namespace DataMag {

int ComportDataSerialize::getAllComport(std::vector<ComPortData>& ports) {
    if (!connected())
        return 0;
    const std::size_t before = ports.size();
    appendRows(db(), "SELECT * FROM ComPort", {}, ports,
               [this](CADORecordset& rs, ComPortData& row) { parseData(rs, row); });
    return ports.size() > before ? 1 : 0;
}

int ComportDataSerialize::getComport(int port, ComPortData& row) {
    if (!connected())
        return 0;
    CADORecordset rs(db());
    if (!rs.open("SELECT * FROM ComPort WHERE \"Index\" = ?", {std::int64_t{port}}) ||
        rs.recordCount() == 0)
        return 0;
    rs.moveFirst();
    parseData(rs, row);
    return 1;
}

int ComportDataSerialize::addComport(const ComPortData& row) {
    if (!connected())
        return 0;
    db().execute("INSERT INTO ComPort (\"Index\", SuccessCount, FailCount, UserID, MobileNo, "
                 "Speed, Band) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {std::int64_t{row.Index}, std::int64_t{row.SuccessCount},
                  std::int64_t{row.FailCount}, row.UserID, row.MobileNo, std::int64_t{row.Speed},
                  row.Band});
    return 1;
}

int ComportDataSerialize::updateComport(const ComPortData& row) {
    if (!connected())
        return 0;
    db().execute(
        "UPDATE ComPort SET UserID = ?, MobileNo = ?, Speed = ?, Band = ? "
        "WHERE \"Index\" = ?",
        {row.UserID, row.MobileNo, std::int64_t{row.Speed}, row.Band, std::int64_t{row.Index}});
    return 1;
}

void ComportDataSerialize::removeComport(int port) {
    if (!connected())
        return;
    db().execute("DELETE FROM ComPort WHERE \"Index\" = ?", {std::int64_t{port}});
}

// The counters add in one statement, so concurrent ports lose no count.
void ComportDataSerialize::addSucessCount(int amount, int port) {
    if (!connected())
        return;
    db().execute("UPDATE ComPort SET SuccessCount = IFNULL(SuccessCount, 0) + ? "
                 "WHERE \"Index\" = ?",
                 {std::int64_t{amount}, std::int64_t{port}});
}

void ComportDataSerialize::addFailCount(int amount, int port) {
    if (!connected())
        return;
    db().execute("UPDATE ComPort SET FailCount = IFNULL(FailCount, 0) + ? WHERE \"Index\" = ?",
                 {std::int64_t{amount}, std::int64_t{port}});
}

void ComportDataSerialize::clearSuccessCount(int port) {
    if (!connected())
        return;
    db().execute("UPDATE ComPort SET SuccessCount = 0 WHERE \"Index\" = ?", {std::int64_t{port}});
}

void ComportDataSerialize::clearFailCount(int port) {
    if (!connected())
        return;
    db().execute("UPDATE ComPort SET FailCount = 0 WHERE \"Index\" = ?", {std::int64_t{port}});
}

int ComportDataSerialize::parseData(CADORecordset& rs, ComPortData& row) {
    rs.getLong("ID", row.ID);
    rs.getLong("Index", row.Index);
    rs.getLong("SuccessCount", row.SuccessCount);
    rs.getLong("FailCount", row.FailCount);
    rs.getText("UserID", row.UserID);
    rs.getText("MobileNo", row.MobileNo);
    rs.getLong("Speed", row.Speed);
    rs.getText("Band", row.Band);
    // A database made before ports had hosts has no such column.
    if (rs.hasColumn("Host"))
        rs.getText("Host", row.Host);
    return 1;
}

} // namespace DataMag
