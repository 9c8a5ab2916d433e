#pragma once

#include <string>

namespace DataMag {

class CADODatabase;

// The database's schema version: PRAGMA application_id marks a file as ours
// and PRAGMA user_version counts the upgrade steps applied to it (a server
// keeps both in its SchemaVersion table). A file of ours without the mark
// (made before versions existed) counts as version 1.
class SchemaUpgrade {
public:
    static constexpr int kApplicationId = 0x4F435353; // "OCSS"
    static constexpr int kCurrentVersion = 4;

    // Runs the steps after version `from` up to the current one, on either
    // engine; the caller holds the write transaction and records the version.
    static void applySteps(CADODatabase& db, int from);
    // Stamps an SQLite file with the mark and the current version.
    static void stampFile(CADODatabase& db);
    // Brings an existing file of ours (already verified to hold our tables) to
    // the current version in one transaction, logging the versions. A file at
    // the current version is not written. A newer or foreign file throws
    // CADOException and stays unchanged.
    static void upgradeFile(const std::string& path);
};

} // namespace DataMag
