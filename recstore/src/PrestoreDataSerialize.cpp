#include "recstore/PrestoreDataSerialize.h"

#include "BatchInsert.h"
#include "PageQuery.h"
#include "RowReader.h"
#include "WriteTransaction.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

namespace DataMag {

namespace {
constexpr const char* kTable = "PreStoreData";
const std::string kInsert = "INSERT INTO PreStoreData (Mobile) VALUES (?)";
} // namespace

int PrestoreDataSerialize::getPrestoreData(const std::string& condition, int pageSize,
                                           int pageIndex, std::vector<PrestoreData>& rows) {
    return getPrestoreData(SqlCondition{condition, {}}, pageSize, pageIndex, rows);
}

int PrestoreDataSerialize::getPrestoreData(const SqlCondition& condition, int pageSize,
                                           int pageIndex, std::vector<PrestoreData>& rows) {
    if (!connected())
        return 0;
    readPage(db(), kTable, condition.where, condition.params, pageSize, pageIndex, rows,
             [this](CADORecordset& rs, PrestoreData& row) { parseData(rs, row); });
    return 1;
}

int PrestoreDataSerialize::getPrestoreData(const std::string& condition,
                                           std::vector<PrestoreData>& rows) {
    if (!connected())
        return 0;
    std::string query = "SELECT * FROM PreStoreData";
    if (!condition.empty())
        query += " WHERE " + condition;
    appendRows(db(), query, {}, rows,
               [this](CADORecordset& rs, PrestoreData& row) { parseData(rs, row); });
    return 1;
}

int PrestoreDataSerialize::dispatchToQueue(const std::vector<int>& ids, const std::string& message,
                                           const std::string& userId, bool onePerNumber,
                                           Campaign* campaign) {
    if (!connected())
        return -1;
    // Queue and delete in one write transaction: a failure part-way leaves
    // the tables as they were (no campaign without messages either), and
    // nobody adds numbers between the two.
    WriteTransaction transaction(db());
    int campaignId = 0;
    if (campaign != nullptr) {
        campaignId = CampaignStore::insertCampaign(db(), *campaign);
        campaign->ID = campaignId;
    }
    std::string source = "PreStoreData";
    std::string picked;
    if (!ids.empty()) {
        db().execute("CREATE TEMP TABLE IF NOT EXISTS DispatchIds (ID INTEGER PRIMARY KEY)");
        db().execute("DELETE FROM temp.DispatchIds");
        for (int id : ids)
            db().execute("INSERT OR IGNORE INTO temp.DispatchIds (ID) VALUES (?)",
                         {std::int64_t{id}});
        picked = "ID IN (SELECT ID FROM temp.DispatchIds)";
        source += " WHERE " + picked;
    }
    // With onePerNumber a number pre-stored twice is queued once, from its
    // oldest row; a blacklisted number is not queued. Every chosen row
    // leaves the pre-store either way.
    std::string chosen =
        onePerNumber ? "ID IN (SELECT MIN(ID) FROM " + source + " GROUP BY Mobile)" : picked;
    chosen +=
        std::string(chosen.empty() ? "" : " AND ") + "Mobile NOT IN (SELECT Mobile FROM Blacklist)";
    db().execute(
        "INSERT INTO SmsQueueData (USERID, Mobile, Message, DataType, ComPort, "
        "SendCount, CampaignID) SELECT ?, Mobile, ?, 0, 0, 0, ? FROM PreStoreData WHERE " +
            chosen + " ORDER BY ID",
        {userId, message, campaignId > 0 ? SqlValue(std::int64_t{campaignId}) : SqlValue()});
    const int queued = db().getRecordsAffected();
    db().execute("DELETE FROM " + source);
    if (!ids.empty())
        db().execute("DELETE FROM temp.DispatchIds");
    transaction.commit();
    return queued;
}

int PrestoreDataSerialize::addPrestoreData(const PrestoreData& row) {
    if (!connected())
        return 0;
    db().execute(kInsert, {row.Mobile});
    return 1;
}

int PrestoreDataSerialize::addPrestoreDatas(const std::vector<PrestoreData>& rows) {
    if (!connected())
        return 0;
    // One parameter set reused for every row: no allocation per number.
    SqlParams params{std::string()};
    insertInOneTransaction(db(), rows, [&](const PrestoreData& row) {
        std::get<std::string>(params[0]) = row.Mobile;
        db().execute(kInsert, params);
    });
    return 1;
}

int PrestoreDataSerialize::addNewPrestoreDatas(const std::vector<PrestoreData>& rows) {
    if (!connected())
        return -1;
    static const std::string insertNew =
        "INSERT INTO PreStoreData (Mobile) SELECT ?1 "
        "WHERE NOT EXISTS (SELECT 1 FROM PreStoreData WHERE Mobile = ?1)";
    SqlParams params{std::string()};
    int stored = 0;
    insertInOneTransaction(db(), rows, [&](const PrestoreData& row) {
        std::get<std::string>(params[0]) = row.Mobile;
        db().execute(insertNew, params);
        stored += db().getRecordsAffected();
    });
    return stored;
}

int PrestoreDataSerialize::getPrestoreDataCount() {
    if (!connected())
        return -1;
    return PageQuery::count(db(), kTable, {});
}

int PrestoreDataSerialize::deletePrestoreData(const std::string& condition) {
    if (!connected())
        return 0;
    std::string statement = "DELETE FROM PreStoreData";
    if (!condition.empty())
        statement += " WHERE " + condition;
    db().execute(statement);
    return 1;
}

int PrestoreDataSerialize::parseData(CADORecordset& rs, PrestoreData& row) {
    rs.getLong("ID", row.ID);
    rs.getText("Mobile", row.Mobile);
    return 1;
}

int PrestoreDataSerialize::getPrestoreDataCount(const SqlCondition& condition) {
    if (!connected())
        return -1;
    return PageQuery::count(db(), kTable, condition.where, condition.params);
}

} // namespace DataMag
