#pragma once

#include "corekit/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DataMag {

// The counts of one group: a day ("2026-01-31"), an hour ("00".."23"), a
// port ("3") or a carrier name.
struct StatisticsRow {
    std::string key;
    std::int64_t sent = 0;
    std::int64_t failed = 0;
    std::int64_t delivered = 0; // stays 0 until delivery reports are matched to messages
    std::int64_t replies = 0;   // only in repliesByDay
};

struct MessageStatistics {
    std::vector<StatisticsRow> byDay;  // by send time, oldest day first
    std::vector<StatisticsRow> byHour; // hour of the send time, 00 first
    std::vector<StatisticsRow> byPort; // the port that sent (or bound the message)
    std::vector<StatisticsRow> byCarrier;
    std::vector<StatisticsRow> repliesByDay;
};

// A carrier and its number prefixes ("134", "135", ...).
struct CarrierPrefixes {
    std::string name;
    std::vector<std::string> prefixes;
};

// Sent and failed messages of the queue table and replies, counted by SQL
// aggregates; messages whose number fits no carrier count under "其他".
// from/until limit the send (and reply) time when set. Throws CADOException
// when the database cannot be read.
MessageStatistics computeStatistics(const std::string& databasePath,
                                    const std::vector<CarrierPrefixes>& carriers,
                                    std::optional<Common::DateTime> from = {},
                                    std::optional<Common::DateTime> until = {});

} // namespace DataMag
