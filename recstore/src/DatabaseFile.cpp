/*
 * Creates the SQLite database file with its first tables and settings, and checks that an existing
 * file is one the program can use. create builds everything in a temporary file through
 * buildSchema, closes it, and only then gives it the final name; if another process made the file
 * first, create falls back to verify. verify goes from cheap checks to dear ones: file type,
 * access, header bytes, then the table names read through SQLite.
 */
#include "DatabaseFile.h"

#include "SchemaUpgrade.h"
#include "SqlStatement.h"
#include "SqliteFile.h"
#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/DataSerialize.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace DataMag {

namespace {

// The tables verify asks for. They are those of kSchema only, so a file that still lacks the later
// upgrade steps passes.
constexpr std::array<const char*, 6> kTables = {"SmsQueueData", "ReceiveMsgData", "SmsStatus",
                                                "PreStoreData", "ComPort",        "SystemSetting"};

// Version 1 of the schema, run on an empty file; buildSchema then applies the upgrade steps from
// 1. A column added here would reach new files but not existing ones, so a change belongs in an
// upgrade step.
constexpr const char* kSchema[] = {
    "CREATE TABLE SmsQueueData ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, USERID TEXT, Mobile TEXT, Message TEXT, "
    "ReceiveTime DATETIME DEFAULT (datetime('now', 'localtime')), SendTime DATETIME, "
    "DataType INTEGER DEFAULT 0, ComPort INTEGER DEFAULT 0, SendCount INTEGER DEFAULT 0)",
    // Paging of one queue state in ID order, and the claim by state and port.
    "CREATE INDEX SmsQueueData_DataType ON SmsQueueData (DataType)",
    "CREATE INDEX SmsQueueData_DataType_ComPort ON SmsQueueData (DataType, ComPort)",
    "CREATE TABLE ReceiveMsgData ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, Mobile TEXT, Message TEXT, ReceiveTime DATETIME, "
    "UserID TEXT, BandMobile TEXT)",
    "CREATE TABLE SmsStatus ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, Mobile TEXT, ReceiveTime DATETIME, Status TEXT)",
    "CREATE TABLE PreStoreData (ID INTEGER PRIMARY KEY AUTOINCREMENT, Mobile TEXT)",
    "CREATE TABLE ComPort ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, \"Index\" INTEGER, SuccessCount INTEGER DEFAULT 0, "
    "FailCount INTEGER DEFAULT 0, UserID TEXT, MobileNo TEXT, Speed INTEGER DEFAULT 100, "
    "Band TEXT DEFAULT '9600')",
    "CREATE TABLE SystemSetting (ID INTEGER PRIMARY KEY AUTOINCREMENT, ItemName TEXT, "
    "ItemValue TEXT)",
    "CREATE INDEX SystemSetting_ItemName ON SystemSetting (ItemName)",
};

struct Setting {
    const char* name;
    const char* value;
};

constexpr Setting kInitialSettings[] = {
    {"ChinaMobile",
     "134,135,136,137,138,139,147,148,150,151,152,157,158,159,172,178,182,183,184,187,188,195,"
     "197,198"},
    {"ChinaTelicom", "133,149,153,173,174,177,180,181,189,190,191,193,199"},
    {"ChinaUnicom", "130,131,132,145,146,155,156,166,167,171,175,176,185,186,196"},
};

// Compared with its closing zero byte, which belongs to the 16-byte header of an SQLite 3 file: 15
// characters and the zero.
constexpr char kHeader[] = "SQLite format 3";

[[noreturn]] void fail(std::uint32_t code, const std::string& description) {
    throw CADOException(code, description);
}

std::string notOurs(const std::string& path, const std::string& why) {
    return path + " is not an OstrelCardSms database (" + why + ")";
}

// Reads the first bytes; a file shorter than the header or with other bytes
// is not a SQLite file (an old Access file, say).
bool hasSqliteHeader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[sizeof kHeader] = {};
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof buf) && std::memcmp(buf, kHeader, sizeof buf) == 0;
}

// Removes the temporary file and whatever SQLite left beside it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        // After a successful link the data has two names, and this drops the temporary one; after
        // a rename that name is already gone and unlink just fails.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            ::unlink((path_ + suffix).c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void buildSchema(const std::string& path) {
    {
        CADODatabase db;
        db.open(buildConnectionString(path, {}));
        // Tables, upgrade steps, version stamp and settings are one transaction, so they reach the
        // file together or not at all.
        db.beginTransaction();
        for (const char* statement : kSchema)
            db.execute(statement);
        // The tables above are the first version; the upgrade steps bring a new
        // file to the current one exactly as they bring an old file.
        SchemaUpgrade::applySteps(db, 1);
        SchemaUpgrade::stampFile(db);
        for (const Setting& setting : kInitialSettings)
            db.execute("INSERT INTO SystemSetting (ItemName, ItemValue) VALUES (?, ?)",
                       {std::string(setting.name), std::string(setting.value)});
        db.commitTransaction();
    }
    // Closing the only connection checkpoints the log into the file, which
    // must then stand alone when it is linked into place.
    struct stat log {};
    // A missing or empty log means that everything is in the main file. A log with content would
    // be left behind, since only the main file gets the final name.
    if (::stat((path + "-wal").c_str(), &log) == 0 && log.st_size > 0)
        fail(SQLITE_IOERR, "the new tables were not written into " + path);
}

} // namespace

std::vector<std::string> DatabaseFile::firstVersionStatements() {
    return {std::begin(kSchema), std::end(kSchema)};
}

std::vector<std::pair<std::string, std::string>> DatabaseFile::initialSettings() {
    std::vector<std::pair<std::string, std::string>> settings;
    for (const Setting& setting : kInitialSettings)
        settings.emplace_back(setting.name, setting.value);
    return settings;
}

// lstat does not follow a link, so a symbolic link whose target is missing counts as existing;
// ensureDatabase then goes to verify, which reports the missing target, and does not try to
// create.
bool DatabaseFile::exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void DatabaseFile::verify(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail(SQLITE_CANTOPEN, path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        fail(SQLITE_NOTADB, notOurs(path, "not a regular file"));
    if (::access(path.c_str(), R_OK) != 0)
        fail(SQLITE_CANTOPEN, path + ": " + std::strerror(errno));
    if (!hasSqliteHeader(path))
        fail(SQLITE_NOTADB, notOurs(path, "not a SQLite file"));
    try {
        SqliteFile db = openSqliteFile(path, SQLITE_OPEN_READONLY);
        for (const char* table : kTables) {
            SqlStatement stmt(db.get(),
                              "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
            const SqlParams params{std::string(table)};
            stmt.bind(params);
            if (!stmt.step())
                fail(SQLITE_NOTADB, notOurs(path, std::string("no table ") + table));
            stmt.reset();
        }
    } catch (const SqliteError& e) {
        // The low byte of an extended SQLite code is its primary code: SQLITE_CORRUPT_VTAB is 267,
        // and 267 & 0xff is 11, SQLITE_CORRUPT. Other codes, such as a busy file, say nothing
        // about the content and get the plainer message.
        const int primary = static_cast<int>(e.code() & 0xff);
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            fail(e.code(), notOurs(path, e.what()));
        fail(e.code(), "cannot read " + path + ": " + e.what());
    }
}

void DatabaseFile::create(const std::string& path) {
    // In the target's own directory, since neither a hard link nor a rename can cross file
    // systems. mkstemp replaces the six X in place.
    std::string pattern = path + ".new-XXXXXX";
    // mkstemp creates the file with mode 0600 whatever the umask.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        fail(SQLITE_CANTOPEN, "cannot create " + path + ": " + std::strerror(errno));
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    TemporaryFile temporary(pattern);
    try {
        buildSchema(temporary.path());
    } catch (const CADOException& e) {
        fail(e.getCode(), "cannot create " + path + ": " + e.getDescription());
    }
    // Neither call replaces a file that appeared meanwhile; rename is for
    // file systems without hard links.
    if (::link(temporary.path().c_str(), path.c_str()) != 0 &&
        (errno == EEXIST || ::renameat2(AT_FDCWD, temporary.path().c_str(), AT_FDCWD, path.c_str(),
                                        RENAME_NOREPLACE) != 0)) {
        // Saved before other calls can change it. It comes from link when that gave EEXIST, as
        // renameat2 is then skipped, and otherwise from renameat2. On EEXIST the file that got
        // there first is checked and kept, and the temporary one is removed.
        const int err = errno;
        if (err == EEXIST) {
            verify(path);
            return;
        }
        fail(SQLITE_CANTOPEN, "cannot create " + path + ": " + std::strerror(err));
    }
    Common::logMessage("created the database " + path);
}

} // namespace DataMag
