#include "QueueCount.h"

#include "RowReader.h"

#include <charconv>
#include <string_view>

namespace DataMag {

namespace {

// A row with no state (NULL) is counted under -1, so that no condition
// "DataType=N" takes it.
constexpr const char* kStatements[] = {
    "CREATE TABLE IF NOT EXISTS SmsQueueCount (DataType INTEGER NOT NULL, "
    "InFlight INTEGER NOT NULL, Rows INTEGER NOT NULL, PRIMARY KEY (DataType, InFlight)) "
    "WITHOUT ROWID",
    "DELETE FROM SmsQueueCount",
    "INSERT INTO SmsQueueCount (DataType, InFlight, Rows) SELECT IFNULL(DataType, -1), "
    "ClaimPort IS NOT NULL, count(*) FROM SmsQueueData GROUP BY 1, 2",
    "CREATE TRIGGER IF NOT EXISTS SmsQueueCountInsert AFTER INSERT ON SmsQueueData BEGIN "
    "INSERT INTO SmsQueueCount (DataType, InFlight, Rows) "
    "VALUES (IFNULL(new.DataType, -1), new.ClaimPort IS NOT NULL, 1) "
    "ON CONFLICT DO UPDATE SET Rows = Rows + 1; END",
    "CREATE TRIGGER IF NOT EXISTS SmsQueueCountDelete AFTER DELETE ON SmsQueueData BEGIN "
    "UPDATE SmsQueueCount SET Rows = Rows - 1 WHERE DataType = IFNULL(old.DataType, -1) "
    "AND InFlight = (old.ClaimPort IS NOT NULL); END",
    "CREATE TRIGGER IF NOT EXISTS SmsQueueCountUpdate AFTER UPDATE OF DataType, ClaimPort "
    "ON SmsQueueData WHEN old.DataType IS NOT new.DataType "
    "OR (old.ClaimPort IS NULL) <> (new.ClaimPort IS NULL) BEGIN "
    "UPDATE SmsQueueCount SET Rows = Rows - 1 WHERE DataType = IFNULL(old.DataType, -1) "
    "AND InFlight = (old.ClaimPort IS NOT NULL); "
    "INSERT INTO SmsQueueCount (DataType, InFlight, Rows) "
    "VALUES (IFNULL(new.DataType, -1), new.ClaimPort IS NOT NULL, 1) "
    "ON CONFLICT DO UPDATE SET Rows = Rows + 1; END",
};

bool consume(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

struct CountKey {
    long long dataType = 0;
    int inFlight = -1; // -1: both
};

// Reads the list pages' conditions; anything else is no key.
std::optional<CountKey> keyOf(std::string_view condition) {
    CountKey key;
    if (!consume(condition, "DataType=") && !consume(condition, "DataType = "))
        return std::nullopt;
    const auto [end, error] =
        std::from_chars(condition.data(), condition.data() + condition.size(), key.dataType);
    if (error != std::errc() || key.dataType < 0)
        return std::nullopt;
    condition.remove_prefix(static_cast<std::size_t>(end - condition.data()));
    if (condition.empty())
        return key;
    if (consume(condition, " AND ClaimPort IS NULL"))
        key.inFlight = 0;
    else if (consume(condition, " AND ClaimPort IS NOT NULL"))
        key.inFlight = 1;
    if (key.inFlight < 0 || !condition.empty())
        return std::nullopt;
    return key;
}

} // namespace

void ensureQueueCountSchema(CADODatabase& db) {
    if (db.isServer())
        return;
    for (const char* statement : kStatements)
        db.execute(statement);
}

std::optional<int> countedQueueRows(CADODatabase& db, const std::string& table,
                                    const std::string& condition, const SqlParams& params) {
    if (db.isServer() || table != "SmsQueueData" || !params.empty())
        return std::nullopt;
    const std::optional<CountKey> key = keyOf(condition);
    if (!key)
        return std::nullopt;
    // An in-flight flag of -1 takes both.
    return readCount(
        db,
        "SELECT IFNULL(SUM(Rows), 0) AS countValue FROM SmsQueueCount "
        "WHERE DataType = ? AND (? < 0 OR InFlight = ?)",
        {std::int64_t{key->dataType}, std::int64_t{key->inFlight}, std::int64_t{key->inFlight}});
}

} // namespace DataMag
