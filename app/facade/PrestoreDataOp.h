#pragma once

#include "corekit/Singleton.h"
#include "recstore/CampaignStore.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <string>
#include <vector>

// The pre-stored destination numbers: import, paging, deleting and
// dispatching a message to them.
class PrestoreDataOp : public Common::Singleton<PrestoreDataOp> {
public:
    static constexpr int kPageSize = 188;

    PrestoreDataOp(const std::string& databasePath, const std::string& databasePassword);

    // Stores the numbers in one batch on one connection.
    void addPrestoreDatas(const std::vector<std::string>& numbers);
    void addPrestoreData(const std::string& number);
    // Stores the numbers not stored yet, in one batch; the number of those
    // left out as already stored (or repeated in numbers).
    int addNewPrestoreDatas(const std::vector<std::string>& numbers);
    // The count, 0 when the store is unavailable.
    int getPrestoreDataCount();
    // Deletes the row with that ID; the store's result, 0 when unavailable.
    int deletePrestoreData(int id);
    // One page of 188 rows, newest first; the store's result, 0 when unavailable.
    int getPrestoreData(const std::string& condition, int pageIndex,
                        std::vector<DataMag::PrestoreData>& rows);
    // Queues the message for the numbers with these IDs (all numbers for an
    // empty vector) and removes exactly the numbers it queued. When queueing
    // fails nothing is removed. 1 when dispatched, 0 when a store was unavailable.
    // With removeDuplicates a number listed more than once is queued once
    // (every copy still leaves the pre-store). queued, when given, receives
    // the number of messages queued. Blacklisted numbers are not queued.
    // With a campaign (an empty name: the date and time), it is stored with
    // the messages in one transaction and its ID set.
    int sendPrestoreData(const std::vector<int>& ids, const std::string& message,
                         bool removeDuplicates = false, int* queued = nullptr,
                         DataMag::Campaign* campaign = nullptr);

    // What a dispatch to these IDs (all numbers for an empty vector) would
    // queue: the numbers, how many of them repeat an earlier one, and how
    // many distinct numbers are on the blacklist (skipped).
    struct DispatchPlan {
        int numbers = 0;
        int duplicates = 0;
        int blacklisted = 0;
    };
    DispatchPlan planDispatch(const std::vector<int>& ids);

    // "ID = a or ID = b ...", in the order given; empty for no IDs.
    static std::string buildIdCondition(const std::vector<int>& ids);
    // After reading every row: "ID <= " the largest ID read, so that the delete
    // spares numbers added since the read. Empty when no row was read.
    static std::string buildReadAllCondition(const std::vector<DataMag::PrestoreData>& rows);

    // One page, and the count, of the rows a condition with bound values
    // selects (a record filter's condition); 0 when the store is unavailable.
    int getPrestoreData(const DataMag::SqlCondition& condition, int pageIndex,
                        std::vector<DataMag::PrestoreData>& rows);
    int getPrestoreDataCount(const DataMag::SqlCondition& condition);

private:
    const std::string databasePath_;
    const std::string databasePassword_;
};
