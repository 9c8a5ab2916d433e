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

void ensureIncomingSchema(CADODatabase& db) {
    // Tokens of spooled records already stored: a replay cut short between
    // its commit and emptying the spool file stores nothing twice.
    db.execute("CREATE TABLE IF NOT EXISTS IncomingSpoolStored (Token TEXT PRIMARY KEY)");
    // Replies waiting for the reply-collection service. NextTry is in
    // milliseconds since the epoch; State 0 waits, 1 failed for good.
    db.execute("CREATE TABLE IF NOT EXISTS ReplyUploadOutbox ("
               "ID INTEGER PRIMARY KEY AUTOINCREMENT, Port INTEGER, Sender TEXT, Message TEXT, "
               "ReceiveTime TEXT, MobileNo TEXT, UserID TEXT, Attempts INTEGER DEFAULT 0, "
               "NextTry INTEGER, LastError TEXT, State INTEGER DEFAULT 0)");
    // Parts of long replies still waiting for the others; the body is hex.
    db.execute("CREATE TABLE IF NOT EXISTS IncomingPartialParts (PartKey TEXT, Number INTEGER, "
               "Count INTEGER, Alphabet INTEGER, Body TEXT, ReceivedMs INTEGER, "
               "PRIMARY KEY (PartKey, Number))");
    db.execute("CREATE INDEX IF NOT EXISTS ReplyUploadOutboxDue ON ReplyUploadOutbox "
               "(State, NextTry)");
}

void ensureIncomingSchema(const std::string& databasePath) {
    CADODatabase db;
    db.open(buildConnectionString(databasePath, {})); // throws when it cannot
    ensureIncomingSchema(db);
}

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
    ensureIncomingSchema(db);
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
