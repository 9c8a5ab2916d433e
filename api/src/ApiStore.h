#pragma once

#include "api/QueueRow.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace DataMag {
class CADODatabase;
}

namespace Api {

struct ReplyRow {
    long long id = 0;
    std::string mobile;
    std::string message;
    std::string receivedAt;
    std::string bandMobile;
};

struct ReportRow {
    long long id = 0;
    std::string mobile;
    std::string status;
    std::string receivedAt;
};

struct PortCounters {
    int port = 0;
    int success = 0;
    int fail = 0;
    int speed = 0;
    std::string mobileNo;
};

// Outcome of a state change asked for by a client.
enum class ChangeResult { Changed, NotFound, Conflict };

// The API's reads and writes on the database file, with parameters bound
// (never built into the SQL text). Connections are kept in a small pool so a
// request does not reopen the file; each is used by one request at a time.
class ApiStore {
public:
    ApiStore(std::string databasePath, std::string password);
    ~ApiStore();
    ApiStore(const ApiStore&) = delete;
    ApiStore& operator=(const ApiStore&) = delete;

    // Queues one waiting message per number, all or none; the new IDs in order.
    // Requests that arrive while another one writes are committed together
    // (each inside a savepoint of its own), so one sync to disk serves many.
    std::vector<long long> queueMessages(const std::vector<std::string>& numbers,
                                         const std::string& text, int port,
                                         const std::string& userId);
    std::optional<QueueRow> message(long long id);
    // Up to limit rows with ID > afterId in ID order; state empty for all.
    std::vector<QueueRow> messages(const std::string& state, long long afterId, int limit);
    // Waiting (and not in flight) to stopped.
    ChangeResult stopMessage(long long id);
    // Stopped, failed or sent back to waiting.
    ChangeResult resendMessage(long long id);

    // Up to limit rows with ID > afterId in ID order or, when beforeId is
    // given, the rows just below it newest first.
    std::vector<ReplyRow> replies(long long afterId, std::optional<long long> beforeId, int limit);
    std::vector<ReportRow> reports(long long afterId, std::optional<long long> beforeId, int limit);
    std::vector<PortCounters> ports();
    bool portConfigured(int port);
    // Rows per state name (all five names present).
    std::map<std::string, long long> queueDepth();
    long long replyCount();
    long long reportCount();

private:
    class Lease;
    struct PendingInsert;
    // Writes every pending insert in one transaction; called by the request
    // that found no writer at work, with writeMutex_ not held.
    void writeBatch(std::vector<PendingInsert*>& batch);
    std::unique_ptr<DataMag::CADODatabase> acquire();
    void release(std::unique_ptr<DataMag::CADODatabase> db);
    // The queue's optional columns, looked up once per store.
    void detectColumns(DataMag::CADODatabase& db);
    std::string queueColumns() const;
    std::string notInFlight() const;
    // Moves the row from one of fromTypes (a condition on DataType) to
    // toType unless it is in flight.
    ChangeResult moveMessage(long long id, int toType, const char* fromTypes);

    const std::string databasePath_;
    const std::string password_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<DataMag::CADODatabase>> idle_;
    std::once_flag columnsOnce_;
    std::mutex writeMutex_;
    std::condition_variable written_;
    std::vector<PendingInsert*> pending_;
    bool writing_ = false;
    bool hasClaimPort_ = false;
    bool hasDelivery_ = false;
};

} // namespace Api
