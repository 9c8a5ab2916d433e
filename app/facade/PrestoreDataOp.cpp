#include "facade/PrestoreDataOp.h"

#include "corekit/Log.h"
#include "facade/ScopedStore.h"
#include "facade/SmsDataInfoOp.h"

#include <algorithm>
#include <span>
#include <unordered_set>

namespace {

// An OR-chain nests one level per term; chunks keep it well below the
// database's expression depth limit whatever the caller selected.
constexpr std::size_t kIdsPerCondition = 200;

std::string idCondition(std::span<const int> ids) {
    std::string condition;
    for (int id : ids) {
        condition += condition.empty() ? "ID = " : " or ID = ";
        condition += std::to_string(id);
    }
    return condition;
}

template <typename Each> void forEachIdChunk(const std::vector<int>& ids, Each each) {
    for (std::size_t at = 0; at < ids.size(); at += kIdsPerCondition) {
        const std::size_t count = std::min(kIdsPerCondition, ids.size() - at);
        each(idCondition(std::span<const int>(ids).subspan(at, count)));
    }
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
    firstOfEachNumber(rows, &plan.duplicates);
    return plan;
}

int PrestoreDataOp::sendPrestoreData(const std::vector<int>& ids, const std::string& message,
                                     bool removeDuplicates, int* queued) {
    if (queued != nullptr)
        *queued = 0;
    ScopedStore<DataMag::PrestoreDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;

    std::vector<DataMag::PrestoreData> rows;
    readRows(*store, ids, rows);
    if (rows.empty())
        return 1;

    // The numbers leave the pre-store only once they are queued; an exception
    // out of the queueing passes with the pre-store untouched.
    SmsDataInfoOp* queue = SmsDataInfoOp::getSingletonPtr();
    const std::vector<DataMag::PrestoreData> unique =
        removeDuplicates ? firstOfEachNumber(rows, nullptr) : std::vector<DataMag::PrestoreData>{};
    const std::vector<DataMag::PrestoreData>& toQueue = removeDuplicates ? unique : rows;
    if (queue == nullptr || queue->addPrestoreSmsDatas(toQueue, message) != 1) {
        Common::logMessage("dispatch: the queue cannot be opened, " + std::to_string(rows.size()) +
                               " numbers stay pre-stored",
                           Common::LogLevelError);
        return 0;
    }

    // Delete exactly what was read: a number added meanwhile stays.
    if (ids.empty()) {
        store->deletePrestoreData(buildReadAllCondition(rows));
    } else {
        std::vector<int> readIds(rows.size());
        std::transform(rows.begin(), rows.end(), readIds.begin(),
                       [](const DataMag::PrestoreData& row) { return row.ID; });
        forEachIdChunk(readIds,
                       [&](const std::string& condition) { store->deletePrestoreData(condition); });
    }
    if (queued != nullptr)
        *queued = static_cast<int>(toQueue.size());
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
