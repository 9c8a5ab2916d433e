#include "TempDatabase.h"
#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/DataManager.h"
#include "recstore/SystemSettingSerialize.h"

#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace DataMag;
using RecstoreTest::TempFolder;

namespace {

// Reads in binary so that no byte is translated. A missing or empty file gives an empty string,
// and SQLite side files such as a -wal next to the path are not looked at.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The stream is a temporary, so it is flushed and closed before the function returns. Empty bytes
// still create a file, of length zero, which is a different start from no file at all.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to make comparisons
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// A plain SQLite file made with the library directly, holding what the test asks.
void makeSqliteFile(const std::string& path, const std::string& sql) {
    // The ASSERT macros leave the function with a plain return, which is why it is void. A failure
    // here ends this helper, while the calling test goes on.
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
}

// The six tables as the program made them before the schema had a version.
const char* const kLegacySchema =
    "CREATE TABLE SmsQueueData (ID INTEGER PRIMARY KEY AUTOINCREMENT, USERID TEXT, Mobile TEXT, "
    "Message TEXT, ReceiveTime DATETIME, SendTime DATETIME, DataType INTEGER DEFAULT 0, "
    "ComPort INTEGER DEFAULT 0, SendCount INTEGER DEFAULT 0);"
    "CREATE TABLE ReceiveMsgData (ID INTEGER PRIMARY KEY AUTOINCREMENT, Mobile TEXT, Message TEXT, "
    "ReceiveTime DATETIME, UserID TEXT, BandMobile TEXT);"
    "CREATE TABLE SmsStatus (ID INTEGER PRIMARY KEY AUTOINCREMENT, Mobile TEXT, "
    "ReceiveTime DATETIME, Status TEXT);"
    "CREATE TABLE PreStoreData (ID INTEGER PRIMARY KEY AUTOINCREMENT, Mobile TEXT);"
    "CREATE TABLE ComPort (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"Index\" INTEGER, "
    "SuccessCount INTEGER DEFAULT 0, FailCount INTEGER DEFAULT 0, UserID TEXT, MobileNo TEXT, "
    "Speed INTEGER DEFAULT 100, Band TEXT DEFAULT '9600');"
    "CREATE TABLE SystemSetting (ID INTEGER PRIMARY KEY AUTOINCREMENT, ItemName TEXT, "
    "ItemValue TEXT);"
    "INSERT INTO SmsQueueData (Mobile, Message, DataType) VALUES ('13800000001', 'old', 0);";

// One integer the file answers to the query.
int queryInt(const std::string& path, const std::string& sql) {
    // Reads the first column of the first row. A query that fails to prepare or yields no row
    // leaves -1, a value none of the callers expects, so such an error shows as a mismatch instead
    // of passing.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int(st, 0);
    // Finalizing a null statement does nothing, so this line also serves the path where prepare
    // failed. The statement has to go before the connection, because sqlite3_close refuses to
    // close while one is outstanding.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// The umask belongs to the whole process, so a changed one would leak into later tests. The
// destructor puts the old one back even when the guarded call throws.
class UmaskGuard {
public:
    // umask returns the mask it replaces, so one call both sets the new mask and saves the old.
    explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(DatabaseFile, NewFileIsPrivateAndHoldsTablesAndPrefixes) {
    TempFolder folder;
    const std::string path = (folder.path() / "OstrelData.db").string();
    {
        UmaskGuard open(0); // even a permissive umask gives an owner-only file
        ensureDatabase(path);
    }
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    // The & 0777 drops the file type bits. With a umask of 0 nothing is taken away from the
    // requested mode, so a request for 0666 would show up here as 0666; 0600 must have been asked
    // for or set explicitly.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // Checked before the test opens the database itself, since a WAL connection may put -wal and
    // -shm files beside it. The creation has to leave one entry and no temporary or side file.
    EXPECT_EQ(std::vector<std::string>{"OstrelData.db"}, folderEntries(folder.path()));

    CADODatabase db;
    ASSERT_TRUE(db.open(buildConnectionString(path, "")));
    CADORecordset rs(db);
    for (const char* table : {"SmsQueueData", "ReceiveMsgData", "SmsStatus", "PreStoreData",
                              "ComPort", "SystemSetting"}) {
        // The query cannot be prepared when the table is missing, and count(*) gives one row even
        // for an empty table, so success here means the table exists.
        ASSERT_TRUE(rs.open(std::string("SELECT count(*) AS n FROM ") + table)) << table;
    }
    std::string mode;
    rs.open("PRAGMA journal_mode");
    rs.getText("journal_mode", mode);
    EXPECT_EQ("wal", mode);

    DataManager manager;
    SystemSettingSerialize settings;
    ASSERT_EQ(1, settings.initialize(path, ""));
    // The new file already holds the default prefix lists as comma-separated settings. They are
    // compared as whole strings, so a change of order or spacing in the defaults fails too.
    EXPECT_EQ("134,135,136,137,138,139,147,148,150,151,152,157,158,159,172,178,182,183,184,187,"
              "188,195,197,198",
              settings.getItemValue("ChinaMobile"));
    EXPECT_EQ("133,149,153,173,174,177,180,181,189,190,191,193,199",
              settings.getItemValue("ChinaTelicom"));
    EXPECT_EQ("130,131,132,145,146,155,156,166,167,171,175,176,185,186,196",
              settings.getItemValue("ChinaUnicom"));
}

// A link planted in a shared folder must not send the program's writes elsewhere.
TEST(DatabaseFile, SymlinkOwnedByAnotherUserIsRefused) {
    TempFolder folder;
    const std::string real = (folder.path() / "real.db").string();
    ensureDatabase(real);
    const std::string link = (folder.path() / "OstrelData.db").string();
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ensureDatabase(link); // the user's own link is fine
    // Giving a file to another user needs root, so the test stops with a failure when run as an
    // ordinary user.
    ASSERT_EQ(::geteuid(), 0u) << "the link is given to another user";
    // lchown changes the link itself, where chown would follow it to real.db. The target keeps its
    // owner, so the link's owner is the one thing that differs from the accepted call above.
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    try {
        ensureDatabase(link);
        FAIL() << "a link owned by another user was followed";
    } catch (const CADOException& e) {
        // The text is checked as well as the type, because another CADOException, such as one for
        // a failed open, would otherwise pass as the refusal.
        EXPECT_NE(std::string(e.getDescription()).find("symbolic link owned by another user"),
                  std::string::npos)
            << e.getDescription();
    }
}

TEST(DatabaseFile, ExistingDatabaseIsLeftByteForByte) {
    TempFolder folder;
    const std::string path = (folder.path() / "OstrelData.db").string();
    ensureDatabase(path);
    {
        // The stored value is made to differ from the default list, so a second call that wrote
        // the defaults again would change the bytes.
        SystemSettingSerialize settings;
        settings.initialize(path, "");
        settings.setItemValue("ChinaMobile", "139");
    }
    ::chmod(path.c_str(), 0640); // an owner's own choice stays too
    const std::string before = fileBytes(path);
    ensureDatabase(path);
    EXPECT_EQ(before, fileBytes(path));
    struct stat st {};
    ::stat(path.c_str(), &st);
    // A new file gets 0600, so 0640 surviving the second call shows that permissions are set at
    // creation and not on each open.
    EXPECT_EQ(0640u, st.st_mode & 0777);
}

TEST(DatabaseFile, FileThatIsNotOursRaisesAndStaysUnchanged) {
    const struct {
        const char* name;
        // A std::string and not a char pointer, because the first case begins with a zero byte and
        // would be cut to nothing. Its explicit length of 20 keeps the embedded zeros, and 300
        // filler bytes bring it to 320.
        std::string bytes;
    } cases[] = {
        {"access", std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(300, 'x')},
        {"garbage", "this is just some text, not a database\n"},
        {"empty", ""},
    };
    // The empty case needs its own check in ensureDatabase: SQLite takes a zero-length file for a
    // new database and would fill it with tables.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = (folder.path() / "OstrelData.db").string();
        writeFile(path, c.bytes);
        try {
            ensureDatabase(path);
            // ADD_FAILURE does not return, unlike FAIL, so the byte comparison and the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const CADOException& e) {
            EXPECT_NE(std::string::npos,
                      e.getDescription().find(path + " is not an OstrelCardSms database"))
                << e.getDescription();
        }
        EXPECT_EQ(c.bytes, fileBytes(path));
    }
}

TEST(DatabaseFile, SqliteFileWithoutOurTablesRaises) {
    TempFolder folder;
    const std::string path = (folder.path() / "other.db").string();
    // One expected table is present and the others are not, so finding SmsQueueData alone must not
    // be enough. The file itself is valid SQLite, which sends it past any check of the format.
    makeSqliteFile(path, "CREATE TABLE SmsQueueData (ID INTEGER); CREATE TABLE notes (t TEXT);");
    const std::string before = fileBytes(path);
    try {
        ensureDatabase(path);
        FAIL() << "accepted";
    } catch (const CADOException& e) {
        EXPECT_NE(std::string::npos, e.getDescription().find("is not an OstrelCardSms database"));
        // The message has to name a missing table, which tells the user what was looked for.
        EXPECT_NE(std::string::npos, e.getDescription().find("ReceiveMsgData"));
    }
    EXPECT_EQ(before, fileBytes(path));
}

TEST(DatabaseFile, NewFileCarriesOurIdAndTheCurrentVersion) {
    TempFolder folder;
    const std::string path = (folder.path() / "OstrelData.db").string();
    ensureDatabase(path);
    EXPECT_EQ(queryInt(path, "PRAGMA application_id"), 0x4F435353);
    EXPECT_EQ(queryInt(path, "PRAGMA user_version"), 4);
    EXPECT_EQ(queryInt(path, "SELECT count(*) FROM pragma_table_info('SmsQueueData') WHERE name "
                             "IN ('ClaimPort', 'ClaimTime', 'ClaimOwner', 'SentPort', "
                             "'FailReason', 'Priority')"),
              6);
}

TEST(DatabaseFile, FileOfAnEarlierVersionIsUpgradedKeepingItsRows) {
    TempFolder folder;
    const std::string path = (folder.path() / "OstrelData.db").string();
    makeSqliteFile(path, kLegacySchema);
    const std::string logPath = (folder.path() / "upgrade.log").string();
    {
        Common::Log log(true, logPath);
        ensureDatabase(path);
    }
    EXPECT_EQ(queryInt(path, "PRAGMA application_id"), 0x4F435353);
    EXPECT_EQ(queryInt(path, "PRAGMA user_version"), 4);
    EXPECT_EQ(queryInt(path, "SELECT count(*) FROM SmsQueueData WHERE Mobile = '13800000001' "
                             "AND Priority = 0 AND ClaimPort IS NULL"),
              1);
    EXPECT_NE(fileBytes(logPath).find("from schema version 1 to 4"), std::string::npos);
    // The rows already there are counted for the list pages.
    EXPECT_EQ(queryInt(path, "SELECT Rows FROM SmsQueueCount WHERE DataType = 0"), 1);
    // Once upgraded, opening again writes nothing.
    const std::string before = fileBytes(path);
    ensureDatabase(path);
    EXPECT_EQ(before, fileBytes(path));
}

// Files of version 2 got some of version 3's tables and columns at every
// open before they were an upgrade step; the step finds them and goes on.
TEST(DatabaseFile, VersionTwoFileWithPartOfTheNextStepIsUpgraded) {
    TempFolder folder;
    const std::string path = (folder.path() / "OstrelData.db").string();
    makeSqliteFile(path, std::string(kLegacySchema) +
                             "ALTER TABLE SmsQueueData ADD COLUMN ClaimPort INTEGER;"
                             "ALTER TABLE SmsQueueData ADD COLUMN ClaimTime DATETIME;"
                             "ALTER TABLE SmsQueueData ADD COLUMN ClaimOwner TEXT;"
                             "ALTER TABLE SmsQueueData ADD COLUMN SentPort INTEGER;"
                             "ALTER TABLE SmsQueueData ADD COLUMN FailReason TEXT;"
                             "ALTER TABLE SmsQueueData ADD COLUMN Priority INTEGER DEFAULT 0;"
                             "ALTER TABLE SmsQueueData ADD COLUMN Delivery INTEGER;"
                             "ALTER TABLE ComPort ADD COLUMN Host TEXT;"
                             "CREATE TABLE IncomingSpoolStored (Token TEXT PRIMARY KEY);"
                             "PRAGMA application_id = 1329812307; PRAGMA user_version = 2;");
    ensureDatabase(path);
    EXPECT_EQ(queryInt(path, "PRAGMA user_version"), 4);
    EXPECT_EQ(queryInt(path, "SELECT count(*) FROM pragma_table_info('SmsQueueData') WHERE name "
                             "IN ('Delivery', 'DeliveryCode', 'RetryAt', 'RetryPort')"),
              4);
    EXPECT_EQ(queryInt(path, "SELECT count(*) FROM sqlite_master WHERE name IN "
                             "('SentPart', 'ReplyUploadOutbox', 'MessageTemplate')"),
              3);
    EXPECT_EQ(queryInt(path, "SELECT count(*) FROM SmsQueueData"), 1);
}

TEST(DatabaseFile, NewerOrForeignFileIsRefusedUnchanged) {
    const struct {
        const char* name;
        const char* pragmas;
        const char* expected;
    } cases[] = {
        {"newer", "PRAGMA application_id = 1329812307; PRAGMA user_version = 5;",
         "was made by a newer OstrelCardSms (schema version 5"},
        {"foreign", "PRAGMA application_id = 1234; PRAGMA user_version = 1;",
         "is not an OstrelCardSms database (application id 1234)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = (folder.path() / "OstrelData.db").string();
        makeSqliteFile(path, std::string(kLegacySchema) + c.pragmas);
        const std::string before = fileBytes(path);
        try {
            ensureDatabase(path);
            ADD_FAILURE() << "accepted";
        } catch (const CADOException& e) {
            EXPECT_NE(e.getDescription().find(c.expected), std::string::npos) << e.getDescription();
        }
        EXPECT_EQ(before, fileBytes(path));
    }
}

// The parent folder does not exist and must not be created on the way: the call throws and the
// temporary folder stays empty.
TEST(DatabaseFile, MissingFolderRaisesAndLeavesNothingBehind) {
    TempFolder folder;
    const std::string path = (folder.path() / "absent" / "OstrelData.db").string();
    EXPECT_THROW(ensureDatabase(path), CADOException);
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

} // namespace
