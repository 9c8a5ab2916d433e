#pragma once

#include "recstore/DataSerialize.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <cstdint>
#include <vector>

namespace DataMag {

// Store of table SmsQueueData, the outgoing queue.
class SmsDataSerialize : public DataSerialize {
public:
    int getSmsData(const std::string& condition, int pageSize, int pageIndex,
                   std::vector<SmsInfoData>& rows);
    // The same with a condition that has bound values.
    int getSmsData(const SqlCondition& condition, int pageSize, int pageIndex,
                   std::vector<SmsInfoData>& rows);
    int getSmsDataCount(const SqlCondition& condition);
    // The oldest row of the type that the port may send: bound to it or to
    // no port (ComPort 0). The row is not changed.
    int getOneSmsData(int dataType, std::int32_t port, SmsInfoData& row);
    int addSmsData(const SmsInfoData& row);
    // Inserts the rows in order in one transaction with one prepared
    // statement; 1 when it ran (also for no rows). When a row fails, the rows
    // before it stay and CADOException goes on.
    int addSmsDatas(const std::vector<SmsInfoData>& rows);
    int getSmsDataCount(const std::string& condition);
    int updateSmsDataStatus(std::int32_t id, int dataType, bool markSent);

protected:
    int parseData(CADORecordset& rs, SmsInfoData& row);
};

} // namespace DataMag
