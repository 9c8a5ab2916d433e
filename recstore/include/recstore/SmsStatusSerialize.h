#pragma once

#include "recstore/DataSerialize.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <vector>

namespace DataMag {

// Store of table SmsStatus, the delivery reports.
class SmsStatusSerialize : public DataSerialize {
public:
    int getSmsStatusData(const std::string& condition, int pageSize, int pageIndex,
                         std::vector<SmsStatus>& rows);
    // The same with a condition that has bound values.
    int getSmsStatusData(const SqlCondition& condition, int pageSize, int pageIndex,
                         std::vector<SmsStatus>& rows);
    int getSmsStatusDataCount(const SqlCondition& condition);
    int addSmsStatusData(const SmsStatus& row);
    int getSmsStatusDataCount(const std::string& condition);
    int deleteSmsStatusData(const std::string& condition);

    // How a row of the table (all its columns) reads into its record.
    static int parseData(CADORecordset& rs, SmsStatus& row);
};

} // namespace DataMag
