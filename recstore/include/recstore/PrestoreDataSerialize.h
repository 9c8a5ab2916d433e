#pragma once

#include "recstore/CampaignStore.h"
#include "recstore/DataSerialize.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <vector>

namespace DataMag {

// Store of table PreStoreData, the pre-stored destination numbers.
class PrestoreDataSerialize : public DataSerialize {
public:
    int getPrestoreData(const std::string& condition, int pageSize, int pageIndex,
                        std::vector<PrestoreData>& rows);
    // The same with a condition that has bound values.
    int getPrestoreData(const SqlCondition& condition, int pageSize, int pageIndex,
                        std::vector<PrestoreData>& rows);
    int getPrestoreDataCount(const SqlCondition& condition);
    int getPrestoreData(const std::string& condition, std::vector<PrestoreData>& rows);
    int addPrestoreData(const PrestoreData& row);
    int addPrestoreDatas(const std::vector<PrestoreData>& rows);
    // Stores the rows whose number is not stored yet (nor earlier in rows),
    // in one transaction; the number of rows stored, -1 when not connected.
    int addNewPrestoreDatas(const std::vector<PrestoreData>& rows);
    int getPrestoreDataCount();
    int deletePrestoreData(const std::string& condition);
    // Queues a waiting message (any port) for each number with these IDs,
    // all numbers for no IDs, and deletes them, in one transaction; nothing
    // is held in memory per number. Numbers on the blacklist are not
    // queued (but leave the pre-store too). With a campaign, it is stored in
    // the same transaction (its ID set) and the rows belong to it. The
    // number queued, -1 when not connected; a failure throws with every
    // table unchanged.
    int dispatchToQueue(const std::vector<int>& ids, const std::string& message,
                        const std::string& userId, bool onePerNumber = false,
                        Campaign* campaign = nullptr);

protected:
    int parseData(CADORecordset& rs, PrestoreData& row);

private:
    // Fills temp.DispatchIds with the chosen IDs.
    void fillDispatchIds(const std::vector<int>& ids);
    // addNewPrestoreDatas on a server: one COPY and one INSERT ... SELECT.
    int addNewOnServer(const std::vector<PrestoreData>& rows);
};

} // namespace DataMag
