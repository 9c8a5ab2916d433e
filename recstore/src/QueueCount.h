#pragma once

#include "recstore/CADODatabase.h"

#include <optional>
#include <string>

namespace DataMag {

// The queue's rows counted per state on SQLite: a table of one row per state
// and "in flight or not", kept by triggers on every insert, delete and change
// of state. Counting a state of a million rows walks a million index
// entries (some 40 ms); the list pages count at every change of the
// database, and while ports send it changes many times a second.
//
// A step of the schema upgrade: makes the table, counts the rows present and
// adds the triggers. Nothing on a server, which counts as before.
void ensureQueueCountSchema(CADODatabase& db);

// The row count of the condition when it is one the table answers: the
// condition of a list page of the queue, "DataType=N", optionally with
// " AND ClaimPort IS NULL" or " AND ClaimPort IS NOT NULL", and no other
// filter. Anything else, or a server, gives nullopt.
std::optional<int> countedQueueRows(CADODatabase& db, const std::string& table,
                                    const std::string& condition, const SqlParams& params);

} // namespace DataMag
