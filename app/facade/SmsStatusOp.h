#pragma once

#include "corekit/Singleton.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <string>
#include <vector>

// The delivery status reports as the receipt page reads them.
class SmsStatusOp : public Common::Singleton<SmsStatusOp> {
public:
    static constexpr int kPageSize = 100;

    SmsStatusOp(const std::string& databasePath, const std::string& databasePassword);

    // One page of 100 rows, newest first; the store's result, 0 when unavailable.
    int getSmsStatusData(const std::string& condition, int pageIndex,
                         std::vector<DataMag::SmsStatus>& rows);
    // All rows; 0 when the store is unavailable.
    int getSmsStatusDataCount();

    // One page, and the count, of the rows a condition with bound values
    // selects (a record filter's condition); 0 when the store is unavailable.
    int getSmsStatusData(const DataMag::SqlCondition& condition, int pageIndex,
                         std::vector<DataMag::SmsStatus>& rows);
    int getSmsStatusDataCount(const DataMag::SqlCondition& condition);

private:
    const std::string databasePath_;
    const std::string databasePassword_;
};
