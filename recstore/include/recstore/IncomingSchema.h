#pragma once

#include <string>

namespace DataMag {

class CADODatabase;

// The tables of the receive path beyond the base schema; creating them is
// idempotent. Throws CADOException when they cannot be made (a read-only
// database or folder, for example).
void ensureIncomingSchema(CADODatabase& db);
// The same on a connection of its own to the database file.
void ensureIncomingSchema(const std::string& databasePath);

} // namespace DataMag
