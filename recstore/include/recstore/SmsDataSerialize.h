#pragma once

#include "recstore/DataSerialize.h"
#include "recstore/Records.h"

#include <cstdint>
#include <vector>

namespace DataMag {

// Store of table SmsQueueData, the outgoing queue.
class SmsDataSerialize : public DataSerialize {
public:
    int getSmsData(const std::string& condition, int pageSize, int pageIndex,
                   std::vector<SmsInfoData>& rows);
    int getOneSmsData(int dataType, std::int32_t port, SmsInfoData& row);
    int addSmsData(const SmsInfoData& row);
    int getSmsDataCount(const std::string& condition);
    int updateSmsDataStatus(std::int32_t id, int dataType, bool markSent);

protected:
    int parseData(CADORecordset& rs, SmsInfoData& row);
};

} // namespace DataMag
