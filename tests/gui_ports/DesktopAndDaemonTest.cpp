// The desktop program (its runtime and main frame, offscreen) and a real
// ostrel-smsd on one database file, two simulated modems each: every queued
// message is accepted by a modem exactly once.

#include "PortsTestSupport.h"
#include "engine/ComportManager.h"
#include "engine/PortEntry.h"
#include "facade/ComportOp.h"
#include "facade/SmsDataInfoOp.h"
#include "modemsim/ModemSimulator.h"
#include "modemsim/SubmitPdu.h"
#include "ports/ComportManangerPage.h"
#include "shell/CMainFrame.h"
#include "shell/SheetPageManager.h"
#include "shell/ShellCommands.h"
#include "skinkit/MessageBox.h"

#include <QTableWidget>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Large enough that both programs get a share of the queue, which the SentPort checks at the end
// rely on.
constexpr int kMessages = 2000;
constexpr int kDesktopPorts[] = {1, 2};
constexpr int kDaemonPorts[] = {3, 4};

// One integer from the database file, read with its own connection.
int countRows(const std::string& path, const std::string& where) {
    sqlite3* db = nullptr;
    // Stays -1 when the file cannot be opened or the query fails, so a wait for 0 rows does not
    // end on an error.
    int value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Two programs write to this file, so a read may meet a lock; SQLite then retries for up
        // to five seconds before it reports busy.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT count(*) FROM SmsQueueData WHERE " + where;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int(statement, 0);
        // Finalizing a null statement does nothing, so this also holds after a failed prepare. The
        // close below is needed even after a failed open, since SQLite usually hands out a handle
        // then too.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Owns one child process from spawn to wait. It cannot be copied, because two owners would signal
// and wait for the same process id.
class Daemon {
public:
    Daemon(const std::string& database, const std::string& output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        // argv needs writable char pointers, so the arguments are kept in local strings that live
        // until posix_spawn() has returned.
        std::string program = OSTREL_SMSD_PATH;
        std::string option = "--db";
        std::string db = database;
        char* argv[] = {program.data(), option.data(), db.data(), nullptr};
        // posix_spawn() returns an error number and leaves the id unspecified on failure, hence
        // the explicit -1 that started() and stop() test for.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Daemon() { stop(); }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    bool started() const { return pid_ > 0; }
    // Blocks until the process has ended. Resetting the id makes a second call harmless: the
    // destructor runs after the explicit stop in the test and must not signal an id the system may
    // have given to another process.
    void stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

} // namespace

class DesktopAndDaemonTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { MessageBox::takeShownTexts(); }
    void bothProgramsOnOneDatabaseSendEveryRowOnce();
};

void DesktopAndDaemonTest::bothProgramsOnOneDatabaseSendEveryRowOnce() {
    PortsWorkspace workspace;
    MessageBox::setAutoAnswer(true);
    std::map<int, std::unique_ptr<ModemSim::ModemSimulator>> modems;
    // Devices and port rows are set up before either program starts, so both find all four ports
    // when they read the database.
    for (int port = 1; port <= 4; ++port) {
        modems[port] = std::make_unique<ModemSim::ModemSimulator>();
        PortsWorkspace::pointPortAt(port, modems[port]->devicePath());
        DataMag::ComPortData row;
        row.Index = port;
        row.Band = "115200";
        row.Speed = 3600000; // one message a millisecond: the modems set the pace
        QCOMPARE(ComportOp::getSingleton().saveComport(row), 1);
    }
    // The numbers run from 13600000000 to 13600001999 without repeats, so a destination identifies
    // one queued row when the modems' messages are counted.
    std::vector<DataMag::PrestoreData> numbers(kMessages);
    for (int i = 0; i < kMessages; ++i)
        numbers[i].Mobile = std::to_string(13600000000LL + i);
    QCOMPARE(SmsDataInfoOp::getSingleton().addPrestoreSmsDatas(numbers, "desktop and daemon"), 1);
    const std::string database = GlobalEvn::getSingleton().getDatabasePath();

    // The desktop program takes its two ports first, so the daemon finds
    // them held and runs the other two.
    auto frame = std::make_unique<CMainFrame>();
    frame->show();
    auto* page = dynamic_cast<ComportManangerPage*>(frame->pageManager()->getPage(PAGE_PORTS));
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->portList()->rowCount(), 4, 20000);
    Engine::ComportManager& ports = Engine::ComportManager::getSingleton();
    for (int port : kDesktopPorts)
        QVERIFY(Engine::ComportManager::requestRun(*ports.findPortEntry(port), true));
    for (int port : kDesktopPorts)
        QTRY_VERIFY_WITH_TIMEOUT(ports.findPortEntry(port)->canSend.load(), 20000);

    Daemon daemon(database, workspace.path("daemon.txt"));
    QVERIFY2(daemon.started(), OSTREL_SMSD_PATH);
    // A row may have left state 0 while a port still holds its claim, so both conditions must
    // clear before the programs are stopped; otherwise a message could be cut off halfway.
    QTRY_VERIFY_WITH_TIMEOUT(countRows(database, "DataType = 0 OR ClaimPort IS NOT NULL") == 0,
                             600000);
    // Both senders are shut down before the final counts, and the ports are stopped while the
    // frame still exists.
    daemon.stop();
    frame->beginClosing();
    ports.stopAll();
    frame.reset();

    // The database's view: all 2000 rows ended in state 3 and none was tried more or less than
    // once. The modems are asked separately below, since a row could be marked once and still be
    // submitted twice.
    QCOMPARE(countRows(database, "DataType = 3"), kMessages);
    QCOMPARE(countRows(database, "SendCount <> 1"), 0);
    // Each program sent on its own ports.
    QVERIFY(countRows(database, "SentPort IN (1, 2)") > 0);
    QVERIFY(countRows(database, "SentPort IN (3, 4)") > 0);
    // Counts submissions per destination over all four modems. A size of 2000 means none is
    // missing, and a count of 1 for each means none went out twice, not even once from each
    // program.
    std::map<std::string, int> accepted;
    for (const auto& [port, modem] : modems)
        for (const std::string& pdu : modem->acceptedPdus())
            ++accepted[ModemSim::SubmitPdu::parse(pdu).destination];
    QCOMPARE(accepted.size(), std::size_t{kMessages});
    for (const auto& [destination, times] : accepted)
        QVERIFY2(times == 1, destination.c_str());
    for (int port : kDaemonPorts)
        QVERIFY(!modems[port]->acceptedPdus().empty());
}

QTEST_MAIN(DesktopAndDaemonTest)
#include "DesktopAndDaemonTest.moc"
