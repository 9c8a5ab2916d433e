#include "recstore/IncomingSchema.h"

#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/DataSerialize.h"
#include "recstore/SqlDialect.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataMag {

void ensureWritablePlace(const std::string& databasePath) {
    if (SqlDialect::isServerName(databasePath))
        return; // the server keeps the data; there is no folder to write
    struct stat link {};
    if (::lstat(databasePath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        link.st_uid != ::geteuid())
        throw CADOException(SQLITE_CANTOPEN, databasePath +
                                                 " is a symbolic link owned by another user; "
                                                 "it is not followed");
    const std::size_t slash = databasePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : databasePath.substr(0, slash + 1);
    std::string probe =
        (slash == std::string::npos ? std::string() : folder) + ".ostrel-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        const int error = errno;
        const bool readOnly = error == EACCES || error == EPERM || error == EROFS;
        throw CADOException(SQLITE_READONLY,
                            "folder " + folder +
                                (readOnly ? " is read-only: " : " cannot be written: ") +
                                std::strerror(error));
    }
    ::close(fd);
    ::unlink(probe.c_str());
}

void ensureWritable(const std::string& databasePath) {
    ensureWritablePlace(databasePath);
    CADODatabase db;
    db.open(buildConnectionString(databasePath, {}));
    try {
        // A write that is taken back: only a real one shows a read-only file.
        db.beginTransaction();
        db.execute("INSERT OR IGNORE INTO IncomingSpoolStored (Token) VALUES ('write-probe')");
        db.rollbackTransaction();
    } catch (const CADOException& e) {
        if ((e.getCode() & 0xff) == SQLITE_READONLY)
            throw CADOException(e.getCode(), "database " + databasePath + " is read-only");
        throw;
    }
}

} // namespace DataMag
