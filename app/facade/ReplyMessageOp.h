#pragma once

#include "corekit/Singleton.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <string>
#include <vector>

// The received messages as the reply page reads them.
class ReplyMessageOp : public Common::Singleton<ReplyMessageOp> {
public:
    static constexpr int kPageSize = 100;

    ReplyMessageOp(const std::string& databasePath, const std::string& databasePassword);

    // One page of 100 rows, newest first; the store's result, 0 when unavailable.
    int getReplyMessageData(const std::string& condition, int pageIndex,
                            std::vector<DataMag::ReplyMessage>& rows);
    // All rows; 0 when the store is unavailable.
    int getReplyMessageDataCount();

    // One page, and the count, of the rows a condition with bound values
    // selects (a record filter's condition); 0 when the store is unavailable.
    int getReplyMessageData(const DataMag::SqlCondition& condition, int pageIndex,
                            std::vector<DataMag::ReplyMessage>& rows);
    int getReplyMessageDataCount(const DataMag::SqlCondition& condition);

private:
    const std::string databasePath_;
    const std::string databasePassword_;
};
