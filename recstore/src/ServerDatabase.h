#pragma once

#include <functional>
#include <string>

namespace DataMag {

class CADODatabase;

// The program's tables on a PostgreSQL server.
class ServerDatabase {
public:
    // Creates the missing tables (the same names, defaults and carrier
    // prefixes as a new SQLite file) or brings older ones to the current
    // schema version, in one transaction under an advisory lock, so hosts
    // starting at once neither race nor build twice. A database of a newer
    // version or with foreign tables of the same names throws CADOException.
    // moreTables runs in the same transaction under the lock, every time: the
    // idempotent "CREATE TABLE IF NOT EXISTS" steps of other parts of the
    // program belong there, since two servers' sessions creating one table
    // at once collide even with IF NOT EXISTS.
    static void ensure(const std::string& uri,
                       const std::function<void(CADODatabase&)>& moreTables);
};

} // namespace DataMag
