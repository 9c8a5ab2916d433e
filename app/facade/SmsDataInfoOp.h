#pragma once

#include "corekit/Singleton.h"
#include "facade/MessageTemplate.h"
#include "recstore/RecordFilter.h"
#include "recstore/Records.h"
#include "recstore/SmsDataSerialize.h"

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
    // port), atomically in the database, so no port of this or another
    // program takes it too. It is marked sent (3) and in flight for the port
    // and this process until finishSmsData. 1 when claimed, else 0.
    // The retry filter keeps rows waiting for a retry from being taken early
    // or by the port that failed them while another can send.
    int claimSmsData(DataMag::SmsInfoData& row, int port, const DataMag::RetryFilter& retry = {});
    // Ends a claimed row's flight with its outcome in one transaction: state
    // (sent or failed), send time, the port, the reason and, when
    // countAttempt, SendCount and the port's counters; with the references
    // of accepted parts not yet kept, whose delivery change goes to *delivery.
    int finishSmsData(int id, int dataType, int port, const std::string& failReason,
                      bool countAttempt, const std::vector<DataMag::SentPart>& parts = {},
                      DataMag::DeliveryChange* delivery = nullptr);
    // The outcome of the port's last message and the claim of its next in
    // one transaction (see claimSmsData and finishSmsData); the outcome is
    // written also when nothing is claimed. 1 when claimed, else 0.
    int finishAndClaim(const DataMag::SmsOutcome& outcome, DataMag::DeliveryChange* delivery,
                       DataMag::SmsInfoData& row, int port, const DataMag::RetryFilter& retry = {});
    // Moves the port's rows left in flight by this process's earlier run or
    // by a process that is gone to failed (2), reason "interrupted"; they are
    // never resent by themselves. The number moved.
    int recoverInterrupted(int port);
    // Hands the port's rows in flight for this process back to waiting: a
    // claim whose answer was lost with the server left them, and the port
    // never saw them. Only while the port holds no claimed row. The number.
    int releaseLostClaims(int port);
    // True while the row is in flight.
    bool isInFlight(int id);
    // Hands a claimed row that was never written to the modem back to the
    // waiting queue. 1 when handed back, else 0.
    int releaseSmsData(int id);
    // A page's change of state: only a row still in fromType and not in
    // flight changes. 1 when changed, else 0.
    int moveSmsData(int id, int fromType, int toType);
    // The filter a queue page lists with: sent (3) means finished rows only;
    // kSendingView lists the rows in flight.
    static constexpr int kSendingView = -1;
    static std::string viewCondition(int dataType);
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
    // Rows to blacklisted numbers are left out (skipped, when given, counts
    // them); the rest belong to the campaign when campaignId is above 0.
    // 1, or 0 when the store cannot be opened.
    int addTemplateSmsDatas(const MessageTemplate::FieldTable& table, const std::string& text,
                            int campaignId = 0, int* skipped = nullptr);
    // Queues test messages that only the given port may send, sender "Admin",
    // with Priority 1 so they go before the bulk.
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
