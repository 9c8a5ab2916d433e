#include "recstore/PrestoreDataSerialize.h"

#include "BatchInsert.h"
#include "CopyIn.h"
#include "PageQuery.h"
#include "RowReader.h"
#include "WriteTransaction.h"
#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/QueueListener.h"

#include <algorithm>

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

void PrestoreDataSerialize::fillDispatchIds(const std::vector<int>& ids) {
    if (!db().isServer()) {
        for (int id : ids)
            db().execute("INSERT OR IGNORE INTO temp.DispatchIds (ID) VALUES (?)",
                         {std::int64_t{id}});
        return;
    }
    // A server takes the chosen IDs in one COPY, each once (COPY has no
    // "or ignore"); ANALYZE lets the planner see how many there are.
    std::vector<int> unique = ids;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    CopyIn copy(db(), "pg_temp.\"DispatchIds\"", {"\"ID\""});
    for (int id : unique) {
        copy.number(id);
        copy.endRow();
    }
    copy.finish();
    db().execute("ANALYZE temp.DispatchIds");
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
        fillDispatchIds(ids);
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
    if (queued > 0)
        notifyWaitingRows(db());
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
    copyInOneTransaction(
        db(), rows, "\"PreStoreData\"", {"\"Mobile\""},
        [](CopyIn& copy, const PrestoreData& row) { copy.text(row.Mobile); },
        [&](const PrestoreData& row) {
            std::get<std::string>(params[0]) = row.Mobile;
            db().execute(kInsert, params);
        });
    return 1;
}

int PrestoreDataSerialize::addNewPrestoreDatas(const std::vector<PrestoreData>& rows) {
    if (!connected())
        return -1;
    if (db().isServer() && !rows.empty()) {
        try {
            return addNewOnServer(rows);
        } catch (const CADOException& e) {
            try {
                db().rollbackTransaction();
            } catch (const CADOException&) {
                // The connection is gone: nothing was kept either way.
            }
            if (!db().isHealthy())
                throw;
            Common::logMessage("batch copy failed, inserting row by row: " + e.getDescription(),
                               Common::LogLevelWarning);
        }
    }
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

int PrestoreDataSerialize::addNewOnServer(const std::vector<PrestoreData>& rows) {
    // The numbers go to the server in one COPY with their place in the
    // batch; one statement keeps the first of each number not yet stored,
    // in batch order, as the row-by-row check does.
    db().beginTransaction();
    db().execute("CREATE TEMP TABLE IF NOT EXISTS ImportNumbers (Seq INTEGER PRIMARY KEY, "
                 "Mobile TEXT)");
    db().execute("DELETE FROM temp.ImportNumbers");
    {
        CopyIn copy(db(), "pg_temp.\"ImportNumbers\"", {"\"Seq\"", "\"Mobile\""});
        std::int64_t seq = 0;
        for (const PrestoreData& row : rows) {
            copy.number(++seq);
            copy.text(row.Mobile);
            copy.endRow();
        }
        copy.finish();
    }
    db().execute("INSERT INTO PreStoreData (Mobile) SELECT i.Mobile FROM temp.ImportNumbers i "
                 "WHERE NOT EXISTS (SELECT 1 FROM PreStoreData p WHERE p.Mobile = i.Mobile) "
                 "GROUP BY i.Mobile ORDER BY MIN(i.Seq)");
    const int stored = db().getRecordsAffected();
    db().execute("DELETE FROM temp.ImportNumbers");
    db().commitTransaction();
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
