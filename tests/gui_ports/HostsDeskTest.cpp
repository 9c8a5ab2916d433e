// The desktop program as the desk of several hosts on one PostgreSQL
// database: three ostrel-smsd processes (hosts a, b and c) with four
// simulated modems each, the program's window offscreen on the same database.

#include "COstrelCardSmsApp.h"
#include "TempDatabase.h"
#include "modemsim/ModemSimulator.h"
#include "pages/LivePage.h"
#include "ports/ComportManangerPage.h"
#include "recstore/CADODatabase.h"
#include "recstore/PortControlStore.h"
#include "shell/CMainFrame.h"
#include "shell/SheetPageManager.h"
#include "shell/ShellCommands.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// Qt and fontconfig keep caches for the life of the process.
extern "C" const char* __asan_default_options() { // NOLINT(bugprone-reserved-identifier)
    // AddressSanitizer calls this function at startup to read its options; without the sanitizer
    // it is an ordinary unused function.
    return "detect_leaks=0";
}

using namespace std::chrono_literals;

namespace {

// Keeps the window's events flowing until done() holds or the time is up.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // The condition is tested before the clock, so one that already holds returns true at once,
    // even with a timeout of zero. The steady clock keeps the deadline independent of changes to
    // the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(20);
    }
    return true;
}

// One ostrel-smsd for a host, stopped with SIGTERM when it goes.
class Daemon {
public:
    // The log is named after the host, for example smsd-b.txt, so daemons sharing one folder do
    // not overwrite each other's output.
    Daemon(const std::string& uri, const std::string& host, const std::filesystem::path& dir)
        : log_(dir / ("smsd-" + host + ".txt")) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = log_.string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // Must follow the open of descriptor 1: file actions run in the order they were added, and
        // this one points the error stream at whatever descriptor 1 is by then.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // The child changes folder before it runs the program, so its relative files land in the
        // test's folder. A relative program path would be looked up from there as well.
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        std::string program = OSTREL_SMSD_PATH;
        std::string dbOption = "--db";
        std::string db = uri;
        std::string hostOption = "--host";
        std::string name = host;
        char* argv[] = {program.data(),    dbOption.data(), db.data(),
                        hostOption.data(), name.data(),     nullptr};
        // An id of 0 marks a failed start, so the destructor has nothing to signal.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Asks the process to end and polls 300 times at 100 ms, about 30 seconds. Only then is it
    // killed, so a hanging daemon delays the run but cannot block it; the last waitpid() collects
    // the killed process.
    ~Daemon() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child still runs and its id once it has
            // ended and been collected.
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                return;
            std::this_thread::sleep_for(100ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads the file afresh on each call, so a failure message shows what the daemon has written
    // up to that moment.
    std::string output() const {
        std::ifstream in(log_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::filesystem::path log_;
    pid_t pid_ = 0;
};

// Holds everything one scenario needs: a database schema, simulated modems, the desktop
// application and the daemons. Tests first add ports and rows, then call startDesk(), and only
// after that use the page and cell helpers, which reach through the application's main frame.
class HostsDesk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        previous_ = QDir::currentPath();
        // Relative files the desktop program writes go to the temporary folder; TearDown()
        // restores the previous one.
        QDir::setCurrent(work_.path());
        // The tables must exist before addPort() and queue() insert into them.
        DataMag::ensureDatabase(schema_.uri());
    }

    void TearDown() override {
        // Order matters: the daemons and the desk use the modems' devices, so both are gone before
        // the simulators are destroyed.
        daemons_.clear();
        app_.reset();
        modems_.clear();
        QDir::setCurrent(previous_);
    }

    // Opens a connection of its own for each statement, so test data can be written before the
    // desk or a daemon is running.
    void execute(const std::string& sql, const DataMag::SqlParams& params = {}) {
        DataMag::CADODatabase db;
        db.open(DataMag::buildConnectionString(schema_.uri(), ""));
        db.execute(sql, params);
    }

    // A ComPort row of host with a simulated modem behind it.
    void addPort(int port, const std::string& host) {
        auto modem = std::make_unique<ModemSim::ModemSimulator>();
        // Index is quoted because PostgreSQL folds unquoted names to lower case and the column is
        // spelled with a capital.
        execute("INSERT INTO ComPort (\"Index\", Host, Speed, Band) VALUES (?, ?, 3600000, "
                "'115200')",
                {std::int64_t{port}, host});
        // The device path is a setting of its own, keyed by port number: port 5 is looked up under
        // Comport5Device.
        execute("INSERT INTO SystemSetting (ItemName, ItemValue) VALUES (?, ?)",
                {"Comport" + std::to_string(port) + "Device", modem->devicePath()});
        // The simulator has to outlive this function, since the stored path leads to its device.
        modems_[port] = std::move(modem);
    }

    void queue(int port, int count, const std::string& text) {
        // Numbers are built from port and index: the third row of port 5 is 13900000502. They stay
        // distinct between ports as long as a port gets at most 100 rows. Each row is bound to its
        // port, so only the host owning that port can send it.
        for (int i = 0; i < count; ++i)
            execute("INSERT INTO SmsQueueData (USERID, Mobile, Message, DataType, ComPort) VALUES "
                    "('Admin', ?, ?, 0, ?)",
                    {std::to_string(13900000000LL + port * 100 + i), text, std::int64_t{port}});
    }

    void startDesk() {
        app_ = std::make_unique<COstrelCardSmsApp>();
        ASSERT_TRUE(app_->initInstance(schema_.uri()));
    }

    CMainFrame& frame() { return *app_->mainFrame(); }
    // The page is dereferenced without a check, so this may only be called once startDesk() has
    // succeeded.
    ComportManangerPage& portsPage() {
        return *dynamic_cast<ComportManangerPage*>(frame().pageManager()->getPage(PAGE_PORTS));
    }
    QTableWidget& list() { return *portsPage().portList(); }
    LivePage& liveSending() {
        return *dynamic_cast<LivePage*>(frame().pageManager()->getPage(PAGE_LIVE_SENDING));
    }

    // Finds the row by its port text, so tests do not depend on the order of the list. The answer
    // holds only until the list is next refreshed.
    int rowOf(int port) {
        for (int row = 0; row < list().rowCount(); ++row) {
            if (list().item(row, ComportManangerPage::ColPort)->text() ==
                QStringLiteral("Com%1").arg(port))
                return row;
        }
        return -1;
    }
    // A port that is not listed gives an empty text, so a waiting condition simply stays false
    // until the row appears.
    QString cell(int port, int column) {
        const int row = rowOf(port);
        return row < 0 ? QString() : list().item(row, column)->text();
    }
    // Counts entries rather than testing for one, so a send shown twice makes an exact comparison
    // fail.
    int liveEntriesWith(const QString& text) {
        int found = 0;
        for (int i = 0; i < liveSending().entryCount(); ++i)
            found += liveSending().entryText(i).contains(text) ? 1 : 0;
        return found;
    }

    QTemporaryDir work_;
    QString previous_;
    RecstoreTest::ServerSchema schema_;
    std::map<int, std::unique_ptr<ModemSim::ModemSimulator>> modems_;
    std::unique_ptr<COstrelCardSmsApp> app_;
    std::vector<std::unique_ptr<Daemon>> daemons_;
};

TEST_F(HostsDesk, ListsEveryHostsPortsStartsOneOfHostAAndShowsSendsOfHostsBAndC) {
    const char* hosts[] = {"a", "b", "c"};
    // Four ports per host by integer division: ports 1 to 4 give index 0 (a), 5 to 8 give 1 (b), 9
    // to 12 give 2 (c).
    for (int port = 1; port <= 12; ++port)
        addPort(port, hosts[(port - 1) / 4]);
    // Port 1 of host a was stopped at a desk before its daemon started.
    {
        DataMag::PortControlStore control;
        ASSERT_EQ(1, control.initialize(schema_.uri(), ""));
        ASSERT_EQ(1, control.requestRun(1, false, "Admin@earlier-desk"));
    }
    // These two rows must wait as long as port 1 is stopped; sending them later proves that the
    // start took effect.
    queue(1, 2, "来自主机a");
    queue(5, 3, "来自主机b");
    queue(9, 3, "来自主机c");

    startDesk();
    // No daemon runs yet, so the list has to come from the database alone.
    ASSERT_TRUE(waitUntil([&] { return list().rowCount() == 12; }, 10s))
        << list().rowCount() << " rows";
    for (int port = 1; port <= 12; ++port)
        EXPECT_EQ(cell(port, ComportManangerPage::ColHost), QString(hosts[(port - 1) / 4]))
            << "Com" << port;
    EXPECT_EQ(portsPage().findChild<QWidget*>(QStringLiteral("ports")), &list());

    for (const char* host : hosts) {
        // Started in the order a, b, c, so daemons_[0] is host a wherever its output is printed
        // below.
        daemons_.push_back(
            std::make_unique<Daemon>(schema_.uri(), host, work_.path().toStdString()));
        ASSERT_TRUE(daemons_.back()->started());
    }
    // The other hosts send their ports' rows; the desk's live page shows them.
    EXPECT_TRUE(waitUntil(
        [&] {
            return liveEntriesWith(QStringLiteral("来自主机b")) == 3 &&
                   liveEntriesWith(QStringLiteral("来自主机c")) == 3;
        },
        90s))
        << daemons_[1]->output() << daemons_[2]->output();
    // Checked at the modems too: the live page shows what was reported, the modems what was really
    // submitted.
    EXPECT_EQ(3u, modems_.at(5)->acceptedPdus().size());
    EXPECT_EQ(3u, modems_.at(9)->acceptedPdus().size());
    // Host a holds port 1 stopped and says so; its other ports run.
    EXPECT_TRUE(waitUntil(
        [&] {
            return cell(1, ComportManangerPage::ColState) == "停止" &&
                   cell(2, ComportManangerPage::ColState) == "发送";
        },
        30s))
        << cell(1, ComportManangerPage::ColState).toStdString() << " / "
        << cell(2, ComportManangerPage::ColState).toStdString() << "\n"
        << daemons_[0]->output();
    // Port 2 is sending by now, so host a is at work, and port 1's empty modem is due to the stop
    // request and not to a slow start.
    EXPECT_TRUE(modems_.at(1)->acceptedPdus().empty());
    EXPECT_EQ(0, liveEntriesWith(QStringLiteral("来自主机a")));

    // Ticked and started at the desk: pending until host a has applied it.
    list().item(rowOf(1), ComportManangerPage::ColPort)->setCheckState(Qt::Checked);
    QTest::mouseClick(portsPage().findChild<QPushButton*>(QStringLiteral("startChecked")),
                      Qt::LeftButton);
    // Read right after the click, before the next wait gives the daemon's answer time to reach the
    // list.
    EXPECT_TRUE(cell(1, ComportManangerPage::ColState).contains(QStringLiteral("等待主机a")))
        << cell(1, ComportManangerPage::ColState).toStdString();
    // Measures from the click to the changed cell. The figure includes the refresh of the list and
    // is only recorded as a test property, with no limit beyond the wait itself.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitUntil([&] { return cell(1, ComportManangerPage::ColState) == "发送"; }, 30s))
        << cell(1, ComportManangerPage::ColState).toStdString() << "\n"
        << daemons_[0]->output();
    const auto applied = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(modems_.at(1)->waitForAcceptedPdus(2, 30s)) << daemons_[0]->output();
    EXPECT_TRUE(waitUntil([&] { return liveEntriesWith(QStringLiteral("来自主机a")) == 2; }, 30s));
    // Each send shows once, however many rounds of the feed saw it.
    EXPECT_EQ(3, liveEntriesWith(QStringLiteral("来自主机b")));
    RecordProperty(
        "start_applied_ms",
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(applied).count()));
}

TEST_F(HostsDesk, RequestForAHostThatDoesNotAnswerStaysPending) {
    addPort(4, "gone-host");
    startDesk();
    ASSERT_TRUE(waitUntil([&] { return rowOf(4) >= 0; }, 10s));
    // No daemon runs for this host, so nothing has reported a state for its port.
    EXPECT_EQ(cell(4, ComportManangerPage::ColState), QStringLiteral("未知"));
    list().item(rowOf(4), ComportManangerPage::ColPort)->setCheckState(Qt::Checked);
    QTest::mouseClick(portsPage().findChild<QPushButton*>(QStringLiteral("startChecked")),
                      Qt::LeftButton);
    // Several rounds of the feed later it is still only asked for.
    QTest::qWait(3000);
    EXPECT_EQ(cell(4, ComportManangerPage::ColState),
              QStringLiteral("请求启动，等待主机gone-host"));
    EXPECT_TRUE(list().item(rowOf(4), ComportManangerPage::ColState)->toolTip().contains("Admin@"))
        << "the row says who asked";
    // A second store on the same schema shows that the request was saved in the database and not
    // only drawn in the window.
    DataMag::PortControlStore control;
    ASSERT_EQ(1, control.initialize(schema_.uri(), ""));
    EXPECT_EQ(std::optional<bool>(true), control.wantedRun(4));
    // front() is port 4, the only port this test adds.
    EXPECT_TRUE(control.portStatuses().front().pending());
}

TEST_F(HostsDesk, PortsOfTheDesksOwnHostFollowRequestsOfOtherDesks) {
    // The buffer is zeroed and its last byte is withheld from gethostname(), so the name is
    // terminated even if it was cut.
    char name[256] = {};
    ASSERT_EQ(0, ::gethostname(name, sizeof name - 1));
    addPort(2, name);
    addPort(3, "elsewhere");
    startDesk();
    // Its own port is driven here, the other one only listed.
    ASSERT_TRUE(waitUntil([&] { return rowOf(2) >= 0 && rowOf(3) >= 0; }, 10s));
    EXPECT_EQ(cell(2, ComportManangerPage::ColHost), QString::fromUtf8(name));
    // The desk drives this port itself and knows its state, so it shows stopped where a silent
    // host's port would show unknown.
    EXPECT_EQ(cell(2, ComportManangerPage::ColState), QStringLiteral("停止"));

    DataMag::PortControlStore control;
    ASSERT_EQ(1, control.initialize(schema_.uri(), ""));
    // Written straight to the database under another desk's name; the window learns of it only by
    // reading the request there.
    ASSERT_EQ(1, control.requestRun(2, true, "Admin@another-desk"));
    EXPECT_TRUE(waitUntil([&] { return cell(2, ComportManangerPage::ColState) == "发送"; }, 10s))
        << cell(2, ComportManangerPage::ColState).toStdString();
    // What this desk's link reported is in the database for the other desks.
    EXPECT_TRUE(waitUntil(
        [&] {
            // Waits until port 2 is no longer pending and is stored with state 2. While the port
            // is missing from the statuses the answer is false and the wait goes on.
            for (const DataMag::PortStatus& port : control.portStatuses()) {
                if (port.port == 2)
                    return !port.pending() && port.state == 2;
            }
            return false;
        },
        10s));
}

} // namespace

// The window needs its application for the whole run, made and gone inside main.
int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, because the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
