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

// Refuses, with the reason, a database the program could not write to: a
// read-only file or folder (a WAL database and the spool beside it need the
// folder too), or a symbolic link owned by another user (a link planted in
// a shared folder). Throws CADOException.
void ensureWritable(const std::string& databasePath);
// Only the link and the folder, before the file is looked at.
void ensureWritablePlace(const std::string& databasePath);

} // namespace DataMag
