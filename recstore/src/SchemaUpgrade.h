#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace DataMag {

// The database's schema version: PRAGMA application_id marks a file as ours
// and PRAGMA user_version counts the upgrade steps applied to it. A file of
// ours without the mark (made before versions existed) counts as version 1.
class SchemaUpgrade {
public:
    static constexpr int kApplicationId = 0x4F435353; // "OCSS"
    static constexpr int kCurrentVersion = 2;

    // Runs the steps after version `from` up to the current one and stamps the
    // file; the caller holds the write transaction.
    static void applySteps(sqlite3* db, int from);
    // The statements of the steps after version `from`, in order (in SQLite's
    // dialect; a server runs them through its dialect).
    static std::vector<std::string> statementsAfter(int from);
    // Brings an existing file of ours (already verified to hold our tables) to
    // the current version in one transaction, logging the versions. A file at
    // the current version is not written. A newer or foreign file throws
    // CADOException and stays unchanged.
    static void upgradeFile(const std::string& path);
};

} // namespace DataMag
