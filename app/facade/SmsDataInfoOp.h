#pragma once

#include "corekit/Singleton.h"
#include "facade/MessageTemplate.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The outgoing queue as the engine and the pages use it: claiming a waiting
// message for one port, marking attempts, paging, and queueing new messages.
class SmsDataInfoOp : public Common::Singleton<SmsDataInfoOp> {
public:
    static constexpr int kPageSize = 180;

    SmsDataInfoOp(const std::string& databasePath, const std::string& databasePassword);

    // Takes one waiting message that the port may send (bound to it or to no
    // port) and marks it sent (3) so no other port takes it. 1 when claimed,
    // else 0. The row handed back still carries the DataType 0 it was read with.
    int claimSmsData(DataMag::SmsInfoData& row, int port);
    // 1 when the store opened, else 0.
    int updateSmsDataStatus(int id, int dataType, bool markSent);
    // One page of 180 rows, newest first; the store's result, 0 when unavailable.
    int getSmsData(const std::string& condition, int pageIndex,
                   std::vector<DataMag::SmsInfoData>& rows);
    // The count, 0 when the store is unavailable.
    int getSmsDataCount(const std::string& condition);
    // Queues one waiting message per number for any port, sender = the
    // environment's user id. 1, or 0 when the store cannot be opened.
    int addPrestoreSmsDatas(const std::vector<DataMag::PrestoreData>& numbers,
                            const std::string& message);
    // Queues one waiting message per row of table for any port, with the
    // text's fields filled from the row (MessageTemplate::fill); sender = the
    // environment's user id. Rows go in batches, one transaction each.
    // 1, or 0 when the store cannot be opened.
    int addTemplateSmsDatas(const MessageTemplate::FieldTable& table, const std::string& text);
    // Queues test messages that only the given port may send, sender "Admin".
    // 1, or 0 when the store cannot be opened.
    int addComportSmsDatas(const std::vector<std::string>& numbers, const std::string& message,
                           int port);

    // One page, and the count, of the rows a condition with bound values
    // selects (a record filter's condition); 0 when the store is unavailable.
    int getSmsData(const DataMag::SqlCondition& condition, int pageIndex,
                   std::vector<DataMag::SmsInfoData>& rows);
    int getSmsDataCount(const DataMag::SqlCondition& condition);

private:
    // Inserts count rows on one store; rowAt builds the i-th.
    int addSmsDatas(std::size_t count,
                    const std::function<DataMag::SmsInfoData(std::size_t)>& rowAt);

    const std::string databasePath_;
    const std::string databasePassword_;
};
