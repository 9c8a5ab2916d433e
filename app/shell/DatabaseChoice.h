#pragma once

#include <optional>
#include <string>

// Which database the desktop program opens: the one --db names, else the one
// named last time (kept in the user's settings file), else OstrelData.db in
// the working folder.
class DatabaseChoice {
public:
    // Remembers a given name for the next start. A URI is remembered without
    // its password, which then comes from PGPASSFILE or ~/.pgpass: the
    // settings file never holds it.
    static std::string choose(const std::optional<std::string>& given);
    // The name without a password, as it is remembered.
    static std::string withoutPassword(const std::string& name);
};
