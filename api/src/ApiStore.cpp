#include "ApiStore.h"

#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/DeliveryStore.h"
#include "recstore/QueueListener.h"

#include <cstdint>

namespace Api {

namespace {

// Limits only the connections kept idle, not those open at once: acquire() opens another whenever
// the pool is empty.
constexpr std::size_t kIdleConnections = 64;

// std::int64_t may be long, a type distinct from long long, so IDs are converted before they go
// into a parameter list.
std::int64_t sql(long long value) {
    return static_cast<std::int64_t>(value);
}

std::string text(const DataMag::CADORecordset& rs, const char* column) {
    std::string value;
    rs.getText(column, value);
    return value;
}

long long number(const DataMag::CADORecordset& rs, const char* column) {
    int value = 0;
    rs.getLong(column, value);
    return value;
}

} // namespace

// A pooled connection for one call; back to the pool when the call ends,
// dropped instead when the call failed on it.
class ApiStore::Lease {
public:
    explicit Lease(ApiStore& store) : store_(store), db_(store.acquire()) {}
    ~Lease() {
        // During unwinding db_ is not handed back, so the connection is destroyed with the lease
        // and no later request inherits a half-finished state. Methods declare their recordset
        // after the lease, so it is destroyed before the connection returns to the pool.
        if (db_ && std::uncaught_exceptions() == 0)
            store_.release(std::move(db_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    DataMag::CADODatabase& operator*() { return *db_; }
    DataMag::CADODatabase* operator->() { return db_.get(); }

private:
    ApiStore& store_;
    std::unique_ptr<DataMag::CADODatabase> db_;
};

ApiStore::ApiStore(std::string databasePath, std::string password)
    : databasePath_(std::move(databasePath)), password_(std::move(password)) {}

ApiStore::~ApiStore() = default;

// Reuses the connection returned last, or opens a new one. The lock ends before the open, so a
// slow open does not hold up requests that could use the pool or return to it.
std::unique_ptr<DataMag::CADODatabase> ApiStore::acquire() {
    {
        std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            auto db = std::move(idle_.back());
            idle_.pop_back();
            return db;
        }
    }
    auto db = std::make_unique<DataMag::CADODatabase>();
    db->open("Data Source=" + databasePath_ + ";Password=" + password_ + ";");
    // Whichever connection is opened first does the lookup, and other openers wait here until it
    // ends. Any connection handed out has passed this point, so hasClaimPort_ and hasDelivery_ can
    // be read without a lock once a Lease is held. If the lookup throws, the flag stays unset and
    // the next open tries again.
    std::call_once(columnsOnce_, [&] { detectColumns(*db); });
    return db;
}

void ApiStore::release(std::unique_ptr<DataMag::CADODatabase> db) {
    std::lock_guard lock(poolMutex_);
    // With 64 already idle, the connection is not stored and is destroyed together with the
    // parameter.
    if (idle_.size() < kIdleConnections)
        idle_.push_back(std::move(db));
}

void ApiStore::detectColumns(DataMag::CADODatabase& db) {
    hasClaimPort_ = db.hasColumn("SmsQueueData", "ClaimPort");
    hasDelivery_ = db.hasColumn("SmsQueueData", "Delivery");
}

// Call with a Lease held, as the flags are set by the first acquire(). The optional names must
// follow the same flags that are passed to readQueueRow, which otherwise would ask for a column
// the SELECT left out.
std::string ApiStore::queueColumns() const {
    std::string columns =
        "ID, Mobile, Message, DataType, ComPort, SendCount, ReceiveTime, SendTime";
    if (hasClaimPort_)
        columns += ", ClaimPort";
    if (hasDelivery_)
        columns += ", Delivery";
    return columns;
}

std::string ApiStore::notInFlight() const {
    // Starts with AND because it is appended to an existing condition. NULL counts as unclaimed,
    // like 0; without the column no row can be claimed and nothing is added.
    return hasClaimPort_ ? " AND IFNULL(ClaimPort, 0) = 0" : "";
}

namespace {

// The delivery state's word in the API; a state this program does not know
// stays its number, so nothing is hidden.
std::string deliveryWord(const std::string& stored) {
    if (stored == std::to_string(DataMag::DeliveryPending))
        return "pending";
    if (stored == std::to_string(DataMag::DeliveryDelivered))
        return "delivered";
    if (stored == std::to_string(DataMag::DeliveryFailed))
        return "failed";
    if (stored == std::to_string(DataMag::DeliveryTrying))
        return "trying";
    if (stored == std::to_string(DataMag::DeliveryExpired))
        return "expired";
    return stored;
}

// The two flags say which optional columns the SELECT contained; the matching fields stay unset
// when a column is absent.
QueueRow readQueueRow(const DataMag::CADORecordset& rs, bool claimPort, bool delivery) {
    QueueRow row;
    row.id = number(rs, "ID");
    row.mobile = text(rs, "Mobile");
    row.message = text(rs, "Message");
    row.dataType = static_cast<int>(number(rs, "DataType"));
    row.comPort = static_cast<int>(number(rs, "ComPort"));
    row.sendCount = static_cast<int>(number(rs, "SendCount"));
    row.queuedAt = text(rs, "ReceiveTime");
    row.sentAt = text(rs, "SendTime");
    if (claimPort)
        row.claimPort = static_cast<int>(number(rs, "ClaimPort"));
    if (delivery) {
        const std::string value = text(rs, "Delivery");
        // An empty value leaves row.delivery unset, so a message without a delivery state differs
        // from one that is pending.
        if (!value.empty())
            row.delivery = deliveryWord(value);
    }
    return row;
}

} // namespace

// One request's share of a batch. It lives on the stack of queueMessages and refers to that call's
// arguments, which works because the call does not return before done is set. The writer fills ids
// and error; the owner reads them only after seeing done under writeMutex_.
struct ApiStore::PendingInsert {
    const std::vector<std::string>& numbers;
    const std::string& message;
    int port;
    const std::string& userId;
    std::vector<long long> ids;
    std::exception_ptr error;
    bool done = false;
};

// Say A finds no writer and writes alone while B and C arrive and wait. When A is finished, B
// wakes first, takes both B and C out of pending_ and writes them in one transaction. C then wakes
// with done set and only collects its IDs or its error.
std::vector<long long> ApiStore::queueMessages(const std::vector<std::string>& numbers,
                                               const std::string& message, int port,
                                               const std::string& userId) {
    PendingInsert mine{numbers, message, port, userId, {}, nullptr};
    std::unique_lock lock(writeMutex_);
    pending_.push_back(&mine);
    // Either a writer takes this insert into its next batch, or this request
    // becomes the writer.
    written_.wait(lock, [&] { return mine.done || !writing_; });
    // A request that gets here undone is still in pending_, so the batch it takes includes its own
    // insert, and writeBatch marks that done on success and on failure alike.
    while (!mine.done) {
        writing_ = true;
        std::vector<PendingInsert*> batch;
        batch.swap(pending_);
        // writeBatch locks writeMutex_ itself, so holding it here would deadlock. Releasing it
        // also lets new requests line up for the next batch during the write.
        lock.unlock();
        writeBatch(batch);
        lock.lock();
        writing_ = false;
        // Wakes all waiters, since some have their result and one of the others must become the
        // next writer. Waking a single one could pick a finished request and leave the rest
        // asleep.
        written_.notify_all();
    }
    if (mine.error)
        std::rethrow_exception(mine.error);
    return std::move(mine.ids);
}

void ApiStore::writeBatch(std::vector<PendingInsert*>& batch) {
    // Hands the results over. An error passed in concerns the whole transaction, so IDs already
    // collected are dropped, as their rows were rolled back; nullptr keeps the errors of single
    // requests. Once done is set and the lock released, an owner may return and its PendingInsert
    // is gone, so the batch must not be touched afterwards.
    const auto finish = [&](std::exception_ptr error) {
        std::lock_guard lock(writeMutex_);
        for (PendingInsert* insert : batch) {
            if (error) {
                insert->ids.clear();
                insert->error = error;
            }
            insert->done = true;
        }
    };
    try {
        Lease db(*this);
        db->beginTransaction();
        try {
            for (PendingInsert* insert : batch) {
                // A failing request takes back only its own rows.
                db->execute("SAVEPOINT api_insert");
                try {
                    for (const std::string& mobile : insert->numbers) {
                        // RETURNING gives the new ID on either engine.
                        DataMag::CADORecordset rs(*db);
                        rs.open(
                            "INSERT INTO SmsQueueData (USERID, Mobile, Message, DataType, "
                            "ComPort, SendCount) VALUES (?, ?, ?, 0, ?, 0) RETURNING ID",
                            {insert->userId, mobile, insert->message, std::int64_t{insert->port}});
                        int id = 0;
                        if (rs.recordCount() > 0) {
                            rs.moveFirst();
                            rs.getLong("ID", id);
                        }
                        // Thrown inside the savepoint, so it fails this request and not the batch.
                        if (id <= 0)
                            throw DataMag::CADOException(0, "a queued message got no ID");
                        insert->ids.push_back(id);
                    }
                    db->execute("RELEASE api_insert");
                } catch (...) {
                    // If the third of three numbers fails, the two IDs collected so far are
                    // dropped with their rows. ROLLBACK TO undoes the rows but leaves the
                    // savepoint open, hence the RELEASE before the next request opens one of the
                    // same name. Should either statement throw, the outer handler rolls back the
                    // whole batch.
                    insert->ids.clear();
                    insert->error = std::current_exception();
                    db->execute("ROLLBACK TO api_insert");
                    db->execute("RELEASE api_insert");
                }
            }
            // Runs before the commit, so an exception from it undoes the batch instead of leaving
            // committed rows whose requests report an error.
            DataMag::notifyWaitingRows(*db);
            db->commitTransaction();
        } catch (...) {
            db->rollbackTransaction();
            throw;
        }
    } catch (...) {
        finish(std::current_exception());
        return;
    }
    // The lease has ended by now, so the connection is back in the pool before the waiting
    // requests go on.
    finish(nullptr);
}

std::optional<QueueRow> ApiStore::message(long long id) {
    Lease db(*this);
    DataMag::CADORecordset rs(*db);
    rs.open("SELECT " + queueColumns() + " FROM SmsQueueData WHERE ID = ?", {sql(id)});
    if (rs.atEnd())
        return std::nullopt;
    return readQueueRow(rs, hasClaimPort_, hasDelivery_);
}

// Conditions and parameters must grow in the same order. State "sent" after ID 500 with limit 100
// binds 500, 3 and 100 to ID, DataType and LIMIT; an empty state binds just 500 and the limit.
std::vector<QueueRow> ApiStore::messages(const std::string& state, long long afterId, int limit) {
    Lease db(*this);
    std::string where = "ID > ?";
    DataMag::SqlParams params{sql(afterId)};
    if (!state.empty()) {
        const int dataType = dataTypeOfState(state);
        if (dataType == -1) {
            // Only a queue with a claim column has rows in flight.
            where += hasClaimPort_ ? " AND IFNULL(ClaimPort, 0) <> 0" : " AND 0";
        } else {
            where += " AND DataType = ?" + notInFlight();
            params.emplace_back(std::int64_t{dataType});
        }
    }
    params.emplace_back(std::int64_t{limit});
    DataMag::CADORecordset rs(*db);
    rs.open("SELECT " + queueColumns() + " FROM SmsQueueData WHERE " + where +
                " ORDER BY ID LIMIT ?",
            params);
    std::vector<QueueRow> rows;
    for (; !rs.atEnd(); rs.moveNext())
        rows.push_back(readQueueRow(rs, hasClaimPort_, hasDelivery_));
    return rows;
}

ChangeResult ApiStore::stopMessage(long long id) {
    return moveMessage(id, 1, "DataType = 0");
}

ChangeResult ApiStore::resendMessage(long long id) {
    return moveMessage(id, 0, "DataType IN (1, 2, 3)");
}

ChangeResult ApiStore::moveMessage(long long id, int toType, const char* fromTypes) {
    Lease db(*this);
    db->execute("UPDATE SmsQueueData SET DataType = ? WHERE ID = ? AND " + std::string(fromTypes) +
                    notInFlight(),
                {sql(toType), sql(id)});
    if (db->getRecordsAffected() > 0)
        return ChangeResult::Changed;
    // Not moved: no such row, or one in another state or in flight.
    DataMag::CADORecordset rs(*db);
    rs.open("SELECT ID FROM SmsQueueData WHERE ID = ?", {sql(id)});
    return rs.atEnd() ? ChangeResult::NotFound : ChangeResult::Conflict;
}

namespace {

// The WHERE and ORDER BY of a keyset page, forward from afterId or back from beforeId.
std::string pageClause(std::optional<long long> beforeId) {
    // Both forms take an ID and then the limit, so callers bind beforeId.value_or(afterId) without
    // a case of their own. With beforeId 50 and limit 10, the page holds the ten highest IDs below
    // 50, highest first.
    return beforeId ? "WHERE ID < ? ORDER BY ID DESC LIMIT ?" : "WHERE ID > ? ORDER BY ID LIMIT ?";
}

} // namespace

std::vector<ReplyRow> ApiStore::replies(long long afterId, std::optional<long long> beforeId,
                                        int limit) {
    Lease db(*this);
    DataMag::CADORecordset rs(*db);
    rs.open("SELECT ID, Mobile, Message, ReceiveTime, BandMobile FROM ReceiveMsgData " +
                pageClause(beforeId),
            {sql(beforeId.value_or(afterId)), std::int64_t{limit}});
    std::vector<ReplyRow> rows;
    for (; !rs.atEnd(); rs.moveNext())
        rows.push_back({number(rs, "ID"), text(rs, "Mobile"), text(rs, "Message"),
                        text(rs, "ReceiveTime"), text(rs, "BandMobile")});
    return rows;
}

std::vector<ReportRow> ApiStore::reports(long long afterId, std::optional<long long> beforeId,
                                         int limit) {
    Lease db(*this);
    DataMag::CADORecordset rs(*db);
    rs.open("SELECT ID, Mobile, Status, ReceiveTime FROM SmsStatus " + pageClause(beforeId),
            {sql(beforeId.value_or(afterId)), std::int64_t{limit}});
    std::vector<ReportRow> rows;
    for (; !rs.atEnd(); rs.moveNext())
        rows.push_back(
            {number(rs, "ID"), text(rs, "Mobile"), text(rs, "Status"), text(rs, "ReceiveTime")});
    return rows;
}

std::vector<PortCounters> ApiStore::ports() {
    Lease db(*this);
    DataMag::CADORecordset rs(*db);
    // INDEX is an SQL keyword, so the column name is quoted, and it is renamed to Port for
    // reading.
    rs.open("SELECT \"Index\" AS Port, SuccessCount, FailCount, Speed, MobileNo FROM ComPort "
            "ORDER BY \"Index\"");
    std::vector<PortCounters> rows;
    for (; !rs.atEnd(); rs.moveNext())
        rows.push_back({static_cast<int>(number(rs, "Port")),
                        static_cast<int>(number(rs, "SuccessCount")),
                        static_cast<int>(number(rs, "FailCount")),
                        static_cast<int>(number(rs, "Speed")), text(rs, "MobileNo")});
    return rows;
}

bool ApiStore::portConfigured(int port) {
    Lease db(*this);
    DataMag::CADORecordset rs(*db);
    rs.open("SELECT ID FROM ComPort WHERE \"Index\" = ?", {std::int64_t{port}});
    return !rs.atEnd();
}

std::map<std::string, long long> ApiStore::queueDepth() {
    Lease db(*this);
    // Filled with zeros first, because GROUP BY returns no row for a state that has no messages.
    std::map<std::string, long long> depth{
        {"waiting", 0}, {"stopped", 0}, {"failed", 0}, {"sending", 0}, {"sent", 0}};
    DataMag::CADORecordset rs(*db);
    // Gives 0 or 1 instead of the port number, so all claimed rows of one DataType fall into one
    // group. messageState only tests for nonzero, which makes this enough as its claimPort.
    const std::string inFlight = hasClaimPort_ ? "IFNULL(ClaimPort, 0) <> 0" : "0";
    rs.open("SELECT DataType, " + inFlight +
            " AS InFlight, COUNT(*) AS Rows FROM SmsQueueData GROUP BY 1, 2");
    for (; !rs.atEnd(); rs.moveNext()) {
        QueueRow row;
        row.dataType = static_cast<int>(number(rs, "DataType"));
        row.claimPort = static_cast<int>(number(rs, "InFlight"));
        // Adds, because several groups can share a state. Groups (0, unclaimed) with 5 rows, (0,
        // claimed) with 2 and (3, claimed) with 1 give waiting 5 and sending 3.
        depth[std::string(messageState(row))] += number(rs, "Rows");
    }
    return depth;
}

long long ApiStore::replyCount() {
    Lease db(*this);
    DataMag::CADORecordset rs(*db);
    rs.open("SELECT COUNT(*) AS Rows FROM ReceiveMsgData");
    return rs.atEnd() ? 0 : number(rs, "Rows");
}

long long ApiStore::reportCount() {
    Lease db(*this);
    DataMag::CADORecordset rs(*db);
    rs.open("SELECT COUNT(*) AS Rows FROM SmsStatus");
    return rs.atEnd() ? 0 : number(rs, "Rows");
}

} // namespace Api
