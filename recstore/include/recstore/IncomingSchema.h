#pragma once

#include <string>

namespace DataMag {

// Refuses, with the reason, a database the program could not write to: a
// read-only file or folder (a WAL database and the spool beside it need the
// folder too), or a symbolic link owned by another user (a link planted in
// a shared folder). Throws CADOException.
void ensureWritable(const std::string& databasePath);
// Only the link and the folder, before the file is looked at.
void ensureWritablePlace(const std::string& databasePath);

} // namespace DataMag
