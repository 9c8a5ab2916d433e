#pragma once

#include "recstore/DataSerialize.h"
#include "recstore/DeliveryStore.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"

#include <cstdint>
#include <vector>

namespace DataMag {

// What keeps a message back from a claim: its retry time, and on the
// unbound arm the port that failed it while another port can send; a
// campaign's start time (compared with now) and quiet hours, which hold
// every campaign row back while test messages still go.
struct RetryFilter {
    std::int64_t now = INT64_MAX; // seconds since the epoch; rows retried later wait
    bool avoidFailedPort = false;
    bool campaignsHeld = false; // quiet hours: no campaign row is claimed
};

// The final state of a claimed row, as finishSmsData writes it.
struct SmsOutcome {
    std::int32_t id = 0;
    int dataType = 0;
    std::int32_t sentPort = 0;
    std::string failReason;
    bool countAttempt = true;
    std::vector<SentPart> parts;
};

// The reason a claim fails a row to a number on the blacklist with.
inline constexpr const char* kOptedOutReason = "已退订";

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
    // claimed (row holds it as it is now), else 0. A row to a blacklisted
    // number is not put in flight: the same statement fails it (2) with
    // kOptedOutReason, and row comes back so, for the caller to report it.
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
    // Writes a port's last outcome and claims its next row in one
    // transaction: a busy port commits once per message rather than twice.
    // The outcome is written also when nothing is claimed; on an error
    // neither is written. Returns what claimSmsData returns.
    int finishAndClaim(const SmsOutcome& outcome, DeliveryChange* delivery, std::int32_t port,
                       const std::string& owner, SmsInfoData& row, const RetryFilter& retry = {});
    // A claimed row that never reached the modem back to waiting (0).
    int releaseSmsData(std::int32_t id);
    // The owners of rows in flight on the port.
    std::vector<std::string> inFlightOwners(std::int32_t port);
    // Moves the port's rows in flight for that owner to failed (2) with the
    // reason; the number of rows moved.
    int failInFlight(std::int32_t port, const std::string& owner, const std::string& reason);
    // Hands the port's rows in flight for owner back to waiting (0): rows
    // whose claim reached the database while its answer was lost, so the
    // owner never held them. The number handed back.
    int releaseInFlight(std::int32_t port, const std::string& owner);
    // True while the row is in flight.
    bool isInFlight(std::int32_t id);
    // Moves the rows in flight for the last process of a host that is still
    // silent since before silentBefore (HostState, "YYYY-MM-DD HH:MM:SS"
    // UTC) to failed (2) with the reason, in one statement: a host that beat
    // again meanwhile keeps its rows, and of two hosts running it at once
    // the second finds nothing left. The number of rows moved.
    int failInFlightOfSilentHost(const std::string& host, const std::string& silentBefore,
                                 const std::string& reason);
    // Changes the state of a row that is in fromType and not in flight (so a
    // page never touches a row a port holds); 1 when changed, else 0.
    int moveSmsData(std::int32_t id, int fromType, int toType);

    // How a row of the table (all its columns) reads into its record.
    static int parseData(CADORecordset& rs, SmsInfoData& row);
};

} // namespace DataMag
