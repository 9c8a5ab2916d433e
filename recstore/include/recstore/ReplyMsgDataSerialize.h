#pragma once

#include "recstore/DataSerialize.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <vector>

namespace DataMag {

// Store of table ReceiveMsgData, the received messages.
class ReplyMsgDataSerialize : public DataSerialize {
public:
    int getReplyMessageData(const std::string& condition, int pageSize, int pageIndex,
                            std::vector<ReplyMessage>& rows);
    // The same with a condition that has bound values.
    int getReplyMessageData(const SqlCondition& condition, int pageSize, int pageIndex,
                            std::vector<ReplyMessage>& rows);
    int getReplyMessageDataCount(const SqlCondition& condition);
    int addReplyMessageData(const ReplyMessage& row);
    int getReplyMessageDataCount(const std::string& condition);
    int deleteReplyMessageData(const std::string& condition);

    // How a row of the table (all its columns) reads into its record.
    static int parseData(CADORecordset& rs, ReplyMessage& row);
};

} // namespace DataMag
