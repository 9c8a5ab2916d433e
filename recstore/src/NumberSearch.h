#pragma once

#include "recstore/RecordFilter.h"

#include <string>

namespace DataMag {

class CADODatabase;

// The substring index behind "number contains": on SQLite an FTS5 trigram
// table per record table kept in step by triggers, on PostgreSQL a pg_trgm
// GIN index on the number column. A step of the schema upgrade; a table
// indexed for the first time is indexed over its present rows.
void ensureNumberSearchSchema(CADODatabase& db);

// True when the table has a number index (one of the record tables).
bool hasNumberSearch(const std::string& table);

// The condition "column holds part literally" on the table, with its
// values. It reads the index when the part is long enough for trigrams and
// then rechecks the literal match, so the rows are exactly those of the
// plain scan; a short part, or a table without an index, is scanned.
SqlCondition numberContainsCondition(const std::string& table, const std::string& column,
                                     const std::string& part);

// The least characters (not bytes) of a part the index serves.
inline constexpr std::size_t kNumberSearchMinChars = 3;

} // namespace DataMag
