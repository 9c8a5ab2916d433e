#include "recstore/MessageStatistics.h"

#include "SqlStatement.h"
#include "recstore/CADODatabase.h"
#include "recstore/DataSerialize.h"
#include "recstore/Records.h"

#include <cstdlib>
#include <map>

namespace DataMag {

namespace {

constexpr const char* kOtherCarrier = "其他";

bool hasColumn(sqlite3* db, const std::string& table, const std::string& column) {
    SqlStatement info(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    const SqlParams params{table, column};
    info.bind(params);
    const bool found = info.step();
    info.reset();
    return found;
}

struct TimeRange {
    std::string where; // " AND ..." on the time column
    SqlParams params;
};

TimeRange timeRange(const char* column, const std::optional<Common::DateTime>& from,
                    const std::optional<Common::DateTime>& until) {
    TimeRange range;
    if (from) {
        range.where += std::string(" AND ") + column + " >= ?";
        range.params.emplace_back(*from);
    }
    if (until) {
        range.where += std::string(" AND ") + column + " <= ?";
        range.params.emplace_back(*until);
    }
    return range;
}

// Runs "SELECT DataType, key, count(*) ... GROUP BY DataType, key" and folds
// the two states into one row per key, in key order. Rows whose key is NULL
// (no send time) are left out.
std::map<std::string, StatisticsRow> sentAndFailed(sqlite3* db, const std::string& keyExpression,
                                                   const TimeRange& range) {
    const std::string text = "SELECT DataType, " + keyExpression +
                             ", count(*) FROM SmsQueueData WHERE DataType IN (" +
                             std::to_string(SmsFailed) + ", " + std::to_string(SmsSent) + ")" +
                             range.where + " GROUP BY DataType, " + keyExpression;
    SqlStatement query(db, text);
    query.bind(range.params);
    std::map<std::string, StatisticsRow> rows;
    while (query.step()) {
        if (std::holds_alternative<std::monostate>(query.columnValue(1)))
            continue;
        const std::string key(query.columnText(1));
        StatisticsRow& row = rows.try_emplace(key, StatisticsRow{key}).first->second;
        const std::int64_t n = std::get<std::int64_t>(query.columnValue(2));
        if (std::get<std::int64_t>(query.columnValue(0)) == SmsSent)
            row.sent += n;
        else
            row.failed += n;
    }
    query.reset();
    return rows;
}

void addCounts(std::map<std::string, StatisticsRow>& into, const std::string& key,
               const StatisticsRow& counts) {
    StatisticsRow& row = into.try_emplace(key, StatisticsRow{key}).first->second;
    row.sent += counts.sent;
    row.failed += counts.failed;
}

std::vector<StatisticsRow> inKeyOrder(const std::map<std::string, StatisticsRow>& rows) {
    std::vector<StatisticsRow> ordered;
    ordered.reserve(rows.size());
    for (const auto& [key, row] : rows)
        ordered.push_back(row);
    return ordered;
}

} // namespace

MessageStatistics computeStatistics(const std::string& databasePath,
                                    const std::vector<CarrierPrefixes>& carriers,
                                    std::optional<Common::DateTime> from,
                                    std::optional<Common::DateTime> until) {
    CADODatabase connection;
    connection.open(buildConnectionString(databasePath, ""));
    sqlite3* db = connection.handle();
    // The port that really sent a message once the queue records it; until
    // then the port a message was bound to (0 for any port).
    const std::string portColumn =
        hasColumn(db, "SmsQueueData", "SentPort") ? "IFNULL(SentPort, ComPort)" : "ComPort";
    const TimeRange range = timeRange("SendTime", from, until);

    MessageStatistics stats;
    // Hours "YYYY-MM-DD HH" fold into days and into hours of the day.
    std::map<std::string, StatisticsRow> days;
    std::map<std::string, StatisticsRow> hours;
    for (const auto& [hour, counts] : sentAndFailed(db, "substr(SendTime, 1, 13)", range)) {
        addCounts(days, hour.substr(0, 10), counts);
        addCounts(hours, hour.size() >= 13 ? hour.substr(11, 2) : std::string(), counts);
    }
    stats.byDay = inKeyOrder(days);
    stats.byHour = inKeyOrder(hours);
    std::map<int, StatisticsRow> ports;
    for (const auto& [port, counts] : sentAndFailed(db, portColumn, range))
        ports.emplace(std::atoi(port.c_str()), counts);
    for (const auto& [port, counts] : ports)
        stats.byPort.push_back(counts);

    // Numbers grouped by their first three digits, then mapped onto carriers.
    std::map<std::string, std::string> carrierOf;
    for (const CarrierPrefixes& carrier : carriers)
        for (const std::string& prefix : carrier.prefixes)
            carrierOf.emplace(prefix, carrier.name);
    std::map<std::string, StatisticsRow> byCarrier;
    for (const CarrierPrefixes& carrier : carriers)
        byCarrier.emplace(carrier.name, StatisticsRow{carrier.name});
    for (const auto& [key, prefix] : sentAndFailed(db, "substr(Mobile, 1, 3)", range)) {
        const auto found = carrierOf.find(key);
        const std::string name = found != carrierOf.end() ? found->second : kOtherCarrier;
        StatisticsRow& row = byCarrier.try_emplace(name, StatisticsRow{name}).first->second;
        row.sent += prefix.sent;
        row.failed += prefix.failed;
    }
    for (const CarrierPrefixes& carrier : carriers) {
        stats.byCarrier.push_back(byCarrier[carrier.name]);
        byCarrier.erase(carrier.name);
    }
    for (auto& [name, row] : byCarrier)
        stats.byCarrier.push_back(row);

    const TimeRange replyRange = timeRange("ReceiveTime", from, until);
    SqlStatement replies(db, "SELECT substr(ReceiveTime, 1, 10) AS d, count(*) FROM "
                             "ReceiveMsgData WHERE ReceiveTime IS NOT NULL" +
                                 replyRange.where + " GROUP BY d ORDER BY d");
    replies.bind(replyRange.params);
    while (replies.step()) {
        StatisticsRow row{std::string(replies.columnText(0))};
        row.replies = std::get<std::int64_t>(replies.columnValue(1));
        stats.repliesByDay.push_back(row);
    }
    replies.reset();
    return stats;
}

} // namespace DataMag
