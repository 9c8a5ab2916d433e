#include "recstore/CampaignStore.h"

#include "RowReader.h"
#include "WriteTransaction.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"

#include <charconv>

namespace DataMag {

namespace {

std::int64_t wholeNumber(const CADORecordset& rs, const std::string& column) {
    std::string text;
    rs.getText(column, text);
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int sumOf(const CADORecordset& rs, const std::string& column) {
    return static_cast<int>(wholeNumber(rs, column));
}

// Moves a campaign's rows not in flight from one state to another.
int moveRows(CADODatabase& db, int campaignId, int fromType, int toType,
             const std::string& extra = {}) {
    db.execute("UPDATE SmsQueueData SET DataType = ?" + extra +
                   " WHERE CampaignID = ? AND DataType = ? AND ClaimPort IS NULL",
               {std::int64_t{toType}, std::int64_t{campaignId}, std::int64_t{fromType}});
    return db.getRecordsAffected();
}

} // namespace

int CampaignStore::insertCampaign(CADODatabase& db, const Campaign& campaign) {
    CADORecordset rs(db);
    // The start time is built in place: g++ 12's optimiser takes a copied
    // variant for uninitialised storage.
    SqlParams params{campaign.Name, campaign.Message, DateTime::now()};
    if (campaign.StartAt > 0)
        params.emplace_back(std::in_place_type<std::int64_t>, campaign.StartAt);
    else
        params.emplace_back(std::in_place_type<std::monostate>);
    int id = 0;
    if (rs.open("INSERT INTO Campaign (Name, Message, CreateTime, StartAt) VALUES (?, ?, ?, ?) "
                "RETURNING ID",
                params) &&
        rs.recordCount() > 0) {
        rs.moveFirst();
        rs.getLong("ID", id);
    }
    if (id == 0)
        throw CADOException(0, "campaign \"" + campaign.Name + "\" was not stored");
    return id;
}

int CampaignStore::addCampaign(const Campaign& campaign) {
    if (!connected())
        return 0;
    return insertCampaign(db(), campaign);
}

int CampaignStore::removeEmptyCampaign(int campaignId) {
    if (!connected())
        return 0;
    db().execute("DELETE FROM Campaign WHERE ID = ? AND NOT EXISTS "
                 "(SELECT 1 FROM SmsQueueData WHERE CampaignID = ?)",
                 {std::int64_t{campaignId}, std::int64_t{campaignId}});
    return db().getRecordsAffected();
}

std::vector<Campaign> CampaignStore::campaigns() {
    std::vector<Campaign> rows;
    if (!connected())
        return rows;
    appendRows(db(), "SELECT * FROM Campaign ORDER BY ID DESC", {}, rows,
               [](CADORecordset& rs, Campaign& row) {
                   rs.getLong("ID", row.ID);
                   rs.getText("Name", row.Name);
                   rs.getText("Message", row.Message);
                   rs.getDateTime("CreateTime", row.CreateTime);
                   row.StartAt = wholeNumber(rs, "StartAt");
               });
    return rows;
}

std::vector<CampaignCounts> CampaignStore::campaignCounts() {
    std::vector<CampaignCounts> rows;
    if (!connected())
        return rows;
    // One pass over the campaign index; CASE keeps the sums alike on both engines.
    appendRows(
        db(),
        "SELECT CampaignID, "
        "SUM(CASE WHEN DataType = 0 THEN 1 ELSE 0 END) AS Waiting, "
        "SUM(CASE WHEN DataType = 3 AND ClaimPort IS NOT NULL THEN 1 ELSE 0 END) AS Sending, "
        "SUM(CASE WHEN DataType = 3 AND ClaimPort IS NULL THEN 1 ELSE 0 END) AS Sent, "
        "SUM(CASE WHEN DataType = 2 THEN 1 ELSE 0 END) AS Failed, "
        "SUM(CASE WHEN DataType = 1 THEN 1 ELSE 0 END) AS Stopped, "
        "SUM(CASE WHEN DataType = 3 AND Delivery = 1 THEN 1 ELSE 0 END) AS Delivered "
        "FROM SmsQueueData WHERE CampaignID IS NOT NULL GROUP BY CampaignID",
        {}, rows, [](CADORecordset& rs, CampaignCounts& row) {
            rs.getLong("CampaignID", row.campaignId);
            row.waiting = sumOf(rs, "Waiting");
            row.sending = sumOf(rs, "Sending");
            row.sent = sumOf(rs, "Sent");
            row.failed = sumOf(rs, "Failed");
            row.stopped = sumOf(rs, "Stopped");
            row.delivered = sumOf(rs, "Delivered");
        });
    return rows;
}

int CampaignStore::stopCampaign(int campaignId) {
    if (!connected())
        return 0;
    return moveRows(db(), campaignId, SmsWaiting, SmsStopped);
}

int CampaignStore::resumeCampaign(int campaignId) {
    if (!connected())
        return 0;
    return moveRows(db(), campaignId, SmsStopped, SmsWaiting);
}

int CampaignStore::resendFailed(int campaignId) {
    if (!connected())
        return 0;
    // A number that opted out stays failed: sending again would only fail again.
    db().execute("UPDATE SmsQueueData SET DataType = 0, FailReason = NULL, RetryAt = NULL, "
                 "RetryPort = NULL WHERE CampaignID = ? AND DataType = 2 AND ClaimPort IS NULL "
                 "AND Mobile NOT IN (SELECT Mobile FROM Blacklist)",
                 {std::int64_t{campaignId}});
    return db().getRecordsAffected();
}

int CampaignStore::finishedSince(const DateTime& since) {
    if (!connected())
        return 0;
    return readCount(db(),
                     "SELECT COUNT(*) AS countValue FROM SmsQueueData WHERE SendTime >= ? "
                     "AND DataType IN (2, 3) AND ClaimPort IS NULL",
                     {since});
}

int CampaignStore::addBlacklisted(const std::vector<std::string>& numbers,
                                  const std::string& source) {
    if (!connected())
        return 0;
    WriteTransaction transaction(db());
    int added = 0;
    SqlParams params{std::string(), DateTime::now(), source};
    for (const std::string& number : numbers) {
        if (number.empty())
            continue;
        params[0] = number;
        db().execute("INSERT OR IGNORE INTO Blacklist (Mobile, AddTime, Source) VALUES (?, ?, ?)",
                     params);
        added += db().getRecordsAffected();
    }
    transaction.commit();
    return added;
}

int CampaignStore::removeBlacklisted(const std::vector<std::string>& numbers) {
    if (!connected())
        return 0;
    WriteTransaction transaction(db());
    int removed = 0;
    for (const std::string& number : numbers) {
        db().execute("DELETE FROM Blacklist WHERE Mobile = ?", {number});
        removed += db().getRecordsAffected();
    }
    transaction.commit();
    return removed;
}

bool CampaignStore::isBlacklisted(const std::string& number) {
    if (!connected())
        return false;
    return readCount(db(), "SELECT COUNT(*) AS countValue FROM Blacklist WHERE Mobile = ?",
                     {number}) > 0;
}

std::vector<BlacklistEntry> CampaignStore::blacklist() {
    std::vector<BlacklistEntry> rows;
    if (!connected())
        return rows;
    appendRows(db(), "SELECT * FROM Blacklist ORDER BY AddTime DESC, Mobile", {}, rows,
               [](CADORecordset& rs, BlacklistEntry& row) {
                   rs.getText("Mobile", row.Mobile);
                   rs.getDateTime("AddTime", row.AddTime);
                   rs.getText("Source", row.Source);
               });
    return rows;
}

} // namespace DataMag
