#pragma once

#include "recstore/DataSerialize.h"
#include "recstore/DeliveryStore.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <cstdint>
#include <vector>

namespace DataMag {

// What keeps a retried message back from a claim: its retry time, and on
// the unbound arm the port that failed it while another port can send.
struct RetryFilter {
    std::int64_t now = INT64_MAX; // seconds since the epoch; rows retried later wait
    bool avoidFailedPort = false;
};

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
    int getOneSmsData(int dataType, std::int32_t port, SmsInfoData& row,
                      const RetryFilter& retry = {});
    int addSmsData(const SmsInfoData& row);
    // Inserts the rows in order in one transaction with one prepared
    // statement; 1 when it ran (also for no rows). When a row fails, the rows
    // before it stay and CADOException goes on.
    int addSmsDatas(const std::vector<SmsInfoData>& rows);
    int getSmsDataCount(const std::string& condition);
    int updateSmsDataStatus(std::int32_t id, int dataType, bool markSent);

    // Takes the next waiting row the port may send (bound to it or to no
    // port; highest Priority, then smallest ID) in one conditional statement,
    // marking it sent (3) and in flight for the port and owner. A row another
    // program claimed, or a page stopped or deleted, is never taken. 1 when
    // claimed (row holds it as it is now), else 0.
    int claimSmsData(std::int32_t port, const std::string& owner, SmsInfoData& row,
                     const RetryFilter& retry = {});
    // The final state of a claimed row, in one transaction: state (sent or
    // failed), SendTime, SentPort, the reason, the end of the flight and, when
    // countAttempt, SendCount and the port's success or fail counter. The
    // accepted parts not yet kept (see DeliveryStore::addSentParts) are
    // written in the same transaction; *delivery gets their change.
    int finishSmsData(std::int32_t id, int dataType, std::int32_t sentPort,
                      const std::string& failReason, bool countAttempt,
                      const std::vector<SentPart>& parts = {}, DeliveryChange* delivery = nullptr);
    // A claimed row that never reached the modem back to waiting (0).
    int releaseSmsData(std::int32_t id);
    // The owners of rows in flight on the port.
    std::vector<std::string> inFlightOwners(std::int32_t port);
    // Moves the port's rows in flight for that owner to failed (2) with the
    // reason; the number of rows moved.
    int failInFlight(std::int32_t port, const std::string& owner, const std::string& reason);
    // Changes the state of a row that is in fromType and not in flight (so a
    // page never touches a row a port holds); 1 when changed, else 0.
    int moveSmsData(std::int32_t id, int fromType, int toType);

protected:
    int parseData(CADORecordset& rs, SmsInfoData& row);
};

} // namespace DataMag
