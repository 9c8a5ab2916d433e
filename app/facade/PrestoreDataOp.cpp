#include "facade/PrestoreDataOp.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "facade/ScopedStore.h"
#include "facade/SmsDataInfoOp.h"
#include "recstore/CampaignStore.h"

#include <algorithm>
#include <span>
#include <unordered_set>

namespace {

std::string idCondition(std::span<const int> ids) {
    std::string condition;
    for (int id : ids) {
        condition += condition.empty() ? "ID = " : " or ID = ";
        condition += std::to_string(id);
    }
    return condition;
}

// IDs per condition when rows are read by ID, so a statement stays short.
constexpr std::size_t kIdsPerCondition = 200;

template <typename Each> void forEachIdChunk(const std::vector<int>& ids, Each each) {
    for (std::size_t at = 0; at < ids.size(); at += kIdsPerCondition) {
        const std::size_t count = std::min(kIdsPerCondition, ids.size() - at);
        each(idCondition(std::span<const int>(ids).subspan(at, count)));
    }
}

// The sender of dispatched messages.
std::string environmentUserId() {
    if (const GlobalEvn* env = GlobalEvn::getSingletonPtr())
        return env->getUserId();
    return "Admin"; // GlobalEvn's own default, for callers that never built it
}

} // namespace

PrestoreDataOp::PrestoreDataOp(const std::string& databasePath, const std::string& databasePassword)
    : databasePath_(databasePath), databasePassword_(databasePassword) {}

void PrestoreDataOp::addPrestoreDatas(const std::vector<std::string>& numbers) {
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return;
    std::vector<DataMag::PrestoreData> rows(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        rows[i].Mobile = numbers[i];
    store->addPrestoreDatas(rows);
}

int PrestoreDataOp::addNewPrestoreDatas(const std::vector<std::string>& numbers) {
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    std::vector<DataMag::PrestoreData> rows(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        rows[i].Mobile = numbers[i];
    const int stored = store->addNewPrestoreDatas(rows);
    return stored < 0 ? 0 : static_cast<int>(numbers.size()) - stored;
}

void PrestoreDataOp::addPrestoreData(const std::string& number) {
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return;
    DataMag::PrestoreData row;
    row.Mobile = number;
    store->addPrestoreData(row);
}

int PrestoreDataOp::getPrestoreDataCount() {
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getPrestoreDataCount();
}

int PrestoreDataOp::deletePrestoreData(int id) {
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->deletePrestoreData("ID =" + std::to_string(id));
}

int PrestoreDataOp::getPrestoreData(const std::string& condition, int pageIndex,
                                    std::vector<DataMag::PrestoreData>& rows) {
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getPrestoreData(condition, kPageSize, pageIndex, rows);
}

namespace {

void readRows(DataMag::PrestoreDataSerialize& store, const std::vector<int>& ids,
              std::vector<DataMag::PrestoreData>& rows) {
    if (ids.empty())
        store.getPrestoreData("", rows);
    else
        forEachIdChunk(
            ids, [&](const std::string& condition) { store.getPrestoreData(condition, rows); });
}

// The rows less every one whose number came earlier, in their order.
std::vector<DataMag::PrestoreData> firstOfEachNumber(const std::vector<DataMag::PrestoreData>& rows,
                                                     int* duplicates) {
    std::unordered_set<std::string> seen;
    seen.reserve(rows.size());
    std::vector<DataMag::PrestoreData> unique;
    unique.reserve(rows.size());
    for (const DataMag::PrestoreData& row : rows) {
        if (seen.insert(row.Mobile).second)
            unique.push_back(row);
    }
    if (duplicates != nullptr)
        *duplicates = static_cast<int>(rows.size() - unique.size());
    return unique;
}

} // namespace

PrestoreDataOp::DispatchPlan PrestoreDataOp::planDispatch(const std::vector<int>& ids) {
    DispatchPlan plan;
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return plan;
    std::vector<DataMag::PrestoreData> rows;
    readRows(*store, ids, rows);
    plan.numbers = static_cast<int>(rows.size());
    const std::vector<DataMag::PrestoreData> unique = firstOfEachNumber(rows, &plan.duplicates);
    std::unordered_set<std::string> blacklisted;
    DataMag::CampaignStore campaigns;
    if (campaigns.initialize(databasePath_, databasePassword_) == 0)
        return plan;
    for (DataMag::BlacklistEntry& entry : campaigns.blacklist())
        blacklisted.insert(std::move(entry.Mobile));
    if (!blacklisted.empty())
        plan.blacklisted = static_cast<int>(
            std::count_if(unique.begin(), unique.end(), [&](const DataMag::PrestoreData& row) {
                return blacklisted.count(row.Mobile) > 0;
            }));
    return plan;
}

int PrestoreDataOp::sendPrestoreData(const std::vector<int>& ids, const std::string& message,
                                     bool removeDuplicates, int* queued,
                                     DataMag::Campaign* campaign) {
    if (queued != nullptr)
        *queued = 0;
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    // The database copies and deletes the numbers in one transaction; a
    // failure throws with the pre-store and the queue as they were.
    const int count =
        store->dispatchToQueue(ids, message, environmentUserId(), removeDuplicates, campaign);
    if (count < 0)
        return 0;
    if (queued != nullptr)
        *queued = count;
    Common::logMessage("dispatch: queued " + std::to_string(count) + " pre-stored numbers",
                       Common::LogLevelInfo);
    return 1;
}

std::string PrestoreDataOp::buildIdCondition(const std::vector<int>& ids) {
    return idCondition(ids);
}

std::string PrestoreDataOp::buildReadAllCondition(const std::vector<DataMag::PrestoreData>& rows) {
    if (rows.empty())
        return {};
    const auto newest = std::max_element(
        rows.begin(), rows.end(),
        [](const DataMag::PrestoreData& a, const DataMag::PrestoreData& b) { return a.ID < b.ID; });
    return "ID <= " + std::to_string(newest->ID);
}

int PrestoreDataOp::getPrestoreData(const DataMag::SqlCondition& condition, int pageIndex,
                                    std::vector<DataMag::PrestoreData>& rows) {
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getPrestoreData(condition, kPageSize, pageIndex, rows);
}

int PrestoreDataOp::getPrestoreDataCount(const DataMag::SqlCondition& condition) {
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    const int count = store->getPrestoreDataCount(condition);
    return count < 0 ? 0 : count;
}
