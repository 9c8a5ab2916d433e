#pragma once

#include <string>
#include <utility>
#include <vector>

namespace DataMag {

// The database file itself: creating a new one with the program's tables,
// and telling whether an existing file is one. Failures throw CADOException.
class DatabaseFile {
public:
    static bool exists(const std::string& path);
    // Reads the file without writing it: a SQLite file holding the six tables.
    static void verify(const std::string& path);
    // Builds the tables in a private temporary file next to path and links it
    // into place, so path is either absent or complete, never half-built, and
    // an existing file is never replaced.
    static void create(const std::string& path);
    // The tables of the first schema version and the settings a new database
    // starts with (carrier prefixes), for building one on a server.
    static std::vector<std::string> firstVersionStatements();
    static std::vector<std::pair<std::string, std::string>> initialSettings();
};

} // namespace DataMag
