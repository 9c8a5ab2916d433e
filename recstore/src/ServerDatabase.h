#pragma once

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
    // Two sessions creating one table at once collide even with IF NOT
    // EXISTS, so every schema change runs under the lock.
    static void ensure(const std::string& uri);
};

} // namespace DataMag
