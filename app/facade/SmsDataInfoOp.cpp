#include "facade/SmsDataInfoOp.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "facade/CampaignOp.h"
#include "facade/ProcessIdentity.h"
#include "facade/ScopedStore.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Queue rows built and inserted per chunk of a batch.
constexpr std::size_t kRowsPerChunk = 10000;

// The sender of messages queued from the pre-stored numbers.
std::string environmentUserId() {
    if (const GlobalEvn* env = GlobalEvn::getSingletonPtr())
        return env->getUserId();
    return "Admin"; // GlobalEvn's own default, for callers that never built it
}

DataMag::SmsInfoData waitingMessage(std::string mobile, const std::string& message,
                                    std::string userId, int port) {
    DataMag::SmsInfoData row;
    row.Message = message;
    row.Mobile = std::move(mobile);
    row.USERID = std::move(userId);
    row.ComPort = port;
    row.DataType = DataMag::SmsWaiting;
    row.SendCount = 0;
    return row;
}

} // namespace

SmsDataInfoOp::SmsDataInfoOp(const std::string& databasePath, const std::string& databasePassword)
    : databasePath_(databasePath), databasePassword_(databasePassword) {}

int SmsDataInfoOp::claimSmsData(DataMag::SmsInfoData& row, int port,
                                const DataMag::RetryFilter& retry) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->claimSmsData(port, ProcessIdentity::current(), row, retry);
}

int SmsDataInfoOp::finishSmsData(int id, int dataType, int port, const std::string& failReason,
                                 bool countAttempt, const std::vector<DataMag::SentPart>& parts,
                                 DataMag::DeliveryChange* delivery) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->finishSmsData(id, dataType, port, failReason, countAttempt, parts, delivery);
}

int SmsDataInfoOp::finishAndClaim(const DataMag::SmsOutcome& outcome,
                                  DataMag::DeliveryChange* delivery, DataMag::SmsInfoData& row,
                                  int port, const DataMag::RetryFilter& retry) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->finishAndClaim(outcome, delivery, port, ProcessIdentity::current(), row, retry);
}

int SmsDataInfoOp::recoverInterrupted(int port) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    int moved = 0;
    for (const std::string& owner : store->inFlightOwners(port)) {
        // A live process of another run keeps its rows: it may still be sending them.
        if (owner != ProcessIdentity::current() && !ProcessIdentity::isGone(owner))
            continue;
        const int count = store->failInFlight(port, owner, "interrupted");
        if (count > 0)
            Common::logMessage("comport" + std::to_string(port) + ": " + std::to_string(count) +
                                   " messages left in flight by " +
                                   (owner.empty() ? std::string("an unknown process") : owner) +
                                   " moved to failed (interrupted); they are not resent",
                               Common::LogLevelWarning);
        moved += count;
    }
    return moved;
}

int SmsDataInfoOp::releaseLostClaims(int port) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    const int released = store->releaseInFlight(port, ProcessIdentity::current());
    if (released > 0)
        Common::logMessage("comport" + std::to_string(port) + ": " + std::to_string(released) +
                               " messages claimed while the database went away were never sent; "
                               "they wait again",
                           Common::LogLevelWarning);
    return released;
}

bool SmsDataInfoOp::isInFlight(int id) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    return store && store->isInFlight(id);
}

int SmsDataInfoOp::releaseSmsData(int id) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->releaseSmsData(id);
}

int SmsDataInfoOp::moveSmsData(int id, int fromType, int toType) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->moveSmsData(id, fromType, toType);
}

std::string SmsDataInfoOp::viewCondition(int dataType) {
    if (dataType == kSendingView)
        return "DataType=3 AND ClaimPort IS NOT NULL";
    if (dataType == DataMag::SmsSent)
        return "DataType=3 AND ClaimPort IS NULL";
    return "DataType=" + std::to_string(dataType);
}

int SmsDataInfoOp::updateSmsDataStatus(int id, int dataType, bool markSent) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    store->updateSmsDataStatus(id, dataType, markSent);
    return 1;
}

int SmsDataInfoOp::getSmsData(const std::string& condition, int pageIndex,
                              std::vector<DataMag::SmsInfoData>& rows) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getSmsData(condition, kPageSize, pageIndex, rows);
}

int SmsDataInfoOp::getSmsDataCount(const std::string& condition) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getSmsDataCount(condition);
}

int SmsDataInfoOp::addPrestoreSmsDatas(const std::vector<DataMag::PrestoreData>& numbers,
                                       const std::string& message) {
    const std::string userId = environmentUserId();
    return addSmsDatas(numbers.size(), [&](std::size_t i) {
        return waitingMessage(numbers[i].Mobile, message, userId, 0);
    });
}

int SmsDataInfoOp::addTemplateSmsDatas(const MessageTemplate::FieldTable& table,
                                       const std::string& text, int campaignId, int* skipped) {
    const std::string userId = environmentUserId();
    std::unordered_set<std::string> blacklisted;
    {
        DataMag::CampaignStore store;
        if (store.initialize(databasePath_, databasePassword_) == 0)
            return 0;
        for (DataMag::BlacklistEntry& entry : store.blacklist())
            blacklisted.insert(std::move(entry.Mobile));
    }
    std::vector<std::size_t> kept;
    kept.reserve(table.rows.size());
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        if (blacklisted.count(CampaignOp::normalNumber(table.rows[i].values[0])) == 0)
            kept.push_back(i);
    if (skipped != nullptr)
        *skipped = static_cast<int>(table.rows.size() - kept.size());
    return addSmsDatas(kept.size(), [&](std::size_t i) {
        const auto& row = table.rows[kept[i]];
        DataMag::SmsInfoData message =
            waitingMessage(row.values[0], MessageTemplate::fill(text, table, row), userId, 0);
        message.CampaignID = campaignId;
        return message;
    });
}

int SmsDataInfoOp::addComportSmsDatas(const std::vector<std::string>& numbers,
                                      const std::string& message, int port) {
    return addSmsDatas(numbers.size(), [&](std::size_t i) {
        DataMag::SmsInfoData row = waitingMessage(numbers[i], message, "Admin", port);
        row.Priority = 1; // a port's test goes before the bulk waiting for any port
        return row;
    });
}

int SmsDataInfoOp::addSmsDatas(std::size_t count,
                               const std::function<DataMag::SmsInfoData(std::size_t)>& rowAt) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    // One connection for the whole batch. The rows are built and inserted a
    // chunk at a time (one transaction each), so a dispatch to every number
    // never holds a million copies of the text. A failing chunk keeps the
    // rows before it, as one transaction for all would.
    std::vector<DataMag::SmsInfoData> chunk;
    chunk.reserve(std::min(count, kRowsPerChunk));
    for (std::size_t at = 0; at < count; at += kRowsPerChunk) {
        chunk.clear();
        const std::size_t end = std::min(count, at + kRowsPerChunk);
        for (std::size_t i = at; i < end; ++i)
            chunk.push_back(rowAt(i));
        store->addSmsDatas(chunk);
    }
    return 1;
}

int SmsDataInfoOp::getSmsData(const DataMag::SqlCondition& condition, int pageIndex,
                              std::vector<DataMag::SmsInfoData>& rows) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getSmsData(condition, kPageSize, pageIndex, rows);
}

int SmsDataInfoOp::getSmsDataCount(const DataMag::SqlCondition& condition) {
    ScopedStore<DataMag::SmsDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    const int count = store->getSmsDataCount(condition);
    return count < 0 ? 0 : count;
}
