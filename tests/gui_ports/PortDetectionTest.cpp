/*
 * Runs the port detection dialog against simulated modems and missing devices, and checks which
 * stored ports it updates, keeps or removes. Two table-driven tests pin down how number text and
 * the range setting are read, and another the progress formula that the dialog test relies on.
 * Each test gets a new workspace, which supplies the database, the device paths and the shared
 * flag marking a detection as running. Detection continues after the start button returns, so
 * tests wait for isDetecting() to turn false before they look at results.
 */
#include "ports/PortDetection.h"

#include "PortsTestSupport.h"
#include "engine/SerialPort.h"
#include "facade/ComportOp.h"
#include "modemsim/ModemSimulator.h"
#include "ports/DecimalText.h"
#include "ports/DoCheckComportDlg.h"
#include "skinkit/MessageBox.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Upper limit in milliseconds for a whole detection run; the waits end as soon as the run does.
constexpr int kWait = 60000;

void savePort(int port, const std::string& band, int speed = 100, const std::string& user = {}) {
    DataMag::ComPortData row;
    row.Index = port;
    row.Band = band;
    row.Speed = speed;
    row.UserID = user;
    QCOMPARE(ComportOp::getSingleton().saveComport(row), 1);
}

// A device held open and never read.
class OpenDevice {
public:
    // O_NOCTTY keeps the device from becoming the test's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting on the line. A failed open leaves -1, which the destructor
    // skips.
    explicit OpenDevice(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~OpenDevice() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;

private:
    int fd_;
};

} // namespace

class PortDetectionTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void numberTextIsReadLikeAStream_data();
    void numberTextIsReadLikeAStream();
    void rangeSettingGivesTheUpperBound_data();
    void rangeSettingGivesTheUpperBound();
    void progressRunsFromTheFirstPortToHundred();

    void findsModemsKeepsBusyPortsAndRemovesTheRest();
    void refusesToStartWhileADetectionRuns();
    void keepsAPortItCannotOpenWithTheReasonShown();

private:
    std::unique_ptr<PortsWorkspace> workspace_;
};

void PortDetectionTest::init() {
    workspace_ = std::make_unique<PortsWorkspace>();
    MessageBox::setAutoAnswer(true);
}

void PortDetectionTest::cleanup() {
    workspace_.reset();
    MessageBox::setAutoAnswer(false);
    MessageBox::takeShownTexts();
}

// Each row feeds one run of the test of the same name; the column names must match those given to
// QFETCH.
void PortDetectionTest::numberTextIsReadLikeAStream_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "250" << 250;
    QTest::newRow("leading blanks") << " \t 75" << 75;
    QTest::newRow("stops at a letter") << "80abc" << 80;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("no number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("sign alone") << "+" << 0;
    // Text beyond the range of int gives the largest int instead of wrapping around.
    QTest::newRow("too large") << "99999999999" << 2147483647;
}

void PortDetectionTest::numberTextIsReadLikeAStream() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(DecimalText::toInt(text.toStdString()), value);
}

// Only an empty setting gives 100. Other text is read as a number and raised to at least 60, so
// "many" reads as 0 and becomes 60, while " 75 ports" reads as 75.
void PortDetectionTest::rangeSettingGivesTheUpperBound_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("bound");
    QTest::newRow("missing") << "" << 100;
    QTest::newRow("below the minimum") << "30" << 60;
    QTest::newRow("above the default") << "150" << 150;
    QTest::newRow("not a number") << "many" << 60;
    QTest::newRow("number with text") << " 75 ports" << 75;
}

void PortDetectionTest::rangeSettingGivesTheUpperBound() {
    QFETCH(QString, setting);
    QFETCH(int, bound);
    QCOMPARE(PortDetection::upperBound(setting.toStdString()), bound);
}

void PortDetectionTest::progressRunsFromTheFirstPortToHundred() {
    // The expected values follow (port + 1) * 100 / bound in whole numbers: port 2 of 100 gives
    // 300 / 100 = 3, and port 2 of 60 gives 300 / 60 = 5. The bound itself is not scanned, so the
    // port before it reaches 100.
    QCOMPARE(PortDetection::progressPosition(2, 100), 3);
    QCOMPARE(PortDetection::progressPosition(99, 100), 100);
    QCOMPARE(PortDetection::progressPosition(2, 60), 5);
    QCOMPARE(PortDetection::progressPosition(30, 60), 51); // 51.66 truncated
    QCOMPARE(PortDetection::progressPosition(59, 60), 100);
}

// Com3 answers at 57600 only, Com5 at 115200 only, Com7 is held open by a
// running worker; every other number of Com2 .. Com59 names a device that
// does not exist.
void PortDetectionTest::findsModemsKeepsBusyPortsAndRemovesTheRest() {
    ModemSim::ModemSimulator com3;
    com3.setRequiredBaud(57600);
    ModemSim::ModemSimulator com5;
    com5.setRequiredBaud(115200);
    ModemSim::ModemSimulator com7;
    SystemSettingOp::getSingleton().setItemValue("TestComportRange", "60");
    // Every number in the range gets a missing device first, and the three simulated ones are set
    // afterwards; in the other order this loop would overwrite them.
    for (int port = 2; port < 60; ++port)
        PortsWorkspace::pointPortAt(port, workspace_->path("missing" + std::to_string(port)));
    PortsWorkspace::pointPortAt(3, com3.devicePath());
    PortsWorkspace::pointPortAt(5, com5.devicePath());
    PortsWorkspace::pointPortAt(7, com7.devicePath());
    // Ports 1 and 70 lie outside the range and port 9 has no device. Port 3 carries its own speed
    // and user, to show later that detection leaves those alone.
    savePort(1, "9600");
    savePort(3, "9600", 50, "u1");
    savePort(5, "115200");
    savePort(7, "115200");
    savePort(9, "9600");
    savePort(70, "9600");
    // Opened before the detection starts and kept open through the first run, so Com7 is found
    // busy.
    Engine::SerialPort worker;
    QCOMPARE(worker.open(7, "115200"), Engine::SerialPort::OpenResult::Opened);
    // The simulator drains what it wrote when it sees the last close of its
    // device; the quick reopen for 57600 would then lose its "OK" now and
    // again. A second, idle opener keeps that from happening.
    OpenDevice secondOpener(com3.devicePath());

    DoCheckComportDlg dialog;
    dialog.setTimings(PortDetectionTimings{300});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("检测发送端口"));
    auto* progress = dialog.findChild<QProgressBar*>(QStringLiteral("progress"));
    auto* start = dialog.findChild<QPushButton*>(QStringLiteral("start"));
    auto* exit = dialog.findChild<QPushButton*>(QStringLiteral("exit"));
    // Attached before the click, otherwise the first positions could be missed.
    QSignalSpy positions(progress, &QProgressBar::valueChanged);

    start->click();
    // The click only starts the work: it returns while detection is still running, which lets the
    // test check the locked buttons and the refused closing.
    QVERIFY(dialog.isDetecting());
    QVERIFY(!start->isEnabled());
    QVERIFY(!exit->isEnabled());
    dialog.reject();
    dialog.close();
    QVERIFY(dialog.isVisible()); // not closable while it runs
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isDetecting(), kWait);

    QVERIFY(start->isEnabled());
    QVERIFY(exit->isEnabled());
    QVERIFY(!workspace_->core().isPortDetecting());
    QCOMPARE(MessageBox::takeShownTexts(),
             (QStringList{QStringLiteral("开始自动检测端口!"),
                          QStringLiteral("检测结束，端口列表已更新。")}));
    // The title keeps the last port scanned, which is 59 for a bound of 60.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("结束检测Com59***********"));

    QList<int> seen;
    for (const QList<QVariant>& args : positions)
        seen << args.at(0).toInt();
    QVERIFY(!seen.isEmpty());
    // Port 2 is the first one scanned: 3 * 100 / 60 = 5.
    QCOMPARE(seen.first(), 5);
    QCOMPARE(seen.last(), 100);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));

    auto* results = dialog.findChild<QTableWidget*>(QStringLiteral("results"));
    // Com3 alone is listed. Com5 was asked only at 57600, where it does not answer, and the busy
    // Com7 is kept without an entry.
    QCOMPARE(results->rowCount(), 1);
    QCOMPARE(results->item(0, 0)->text(), QStringLiteral("Com3 连接成功,并且检测到GSM接口设备"));
    QCOMPARE(results->item(0, 1)->text(), QStringLiteral("57600 bit/s"));

    // Com3: 115200 first, then 57600, which answered. Com5: 57600 only.
    QCOMPARE(com3.commands(), (std::vector<std::string>{"AT", "AT"}));
    QCOMPARE(com5.commands(), (std::vector<std::string>{"AT"}));
    QVERIFY(com7.commands().empty());

    // Only the rate is replaced by the one that answered; speed and user stay as they were saved.
    const std::optional<DataMag::ComPortData> found = PortsWorkspace::storedPort(3);
    QVERIFY(found);
    QCOMPARE(found->Band, std::string("57600"));
    QCOMPARE(found->Speed, 50);
    QCOMPARE(found->UserID, std::string("u1"));
    QVERIFY(!PortsWorkspace::storedPort(5));
    QVERIFY(!PortsWorkspace::storedPort(9));
    QVERIFY(PortsWorkspace::storedPort(7)); // busy: kept
    QVERIFY(PortsWorkspace::storedPort(1)); // outside the range
    QVERIFY(PortsWorkspace::storedPort(70));

    // A second run starts afresh and clears the list first.
    com3.setRequiredBaud(0);
    // Releases Com7, so the second run can open it and ask it like the others.
    worker.close();
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isDetecting(), kWait);
    // Com3 now answers at 115200 at once; Com5 and the freed Com7 answer at that rate.
    QCOMPARE(results->rowCount(), 3);
    // Entries follow port order: Com3, Com5, Com7. A total of three also shows that the first
    // run's Com3 entry was cleared and not added to.
    QCOMPARE(results->item(2, 0)->text(), QStringLiteral("Com7 连接成功,并且检测到GSM接口设备"));
    // The first run had removed this row, so finding a modem also creates a row where none is
    // stored.
    QCOMPARE(PortsWorkspace::storedPort(5)->Band, std::string("115200"));
    QCOMPARE(PortsWorkspace::storedPort(7)->Band, std::string("115200"));
    // The same call was refused during the run and closes the dialog now.
    dialog.reject();
    QVERIFY(!dialog.isVisible());
}

void PortDetectionTest::keepsAPortItCannotOpenWithTheReasonShown() {
    SystemSettingOp::getSingleton().setItemValue("TestComportRange", "6");
    for (int port = 2; port < 6; ++port)
        PortsWorkspace::pointPortAt(port, workspace_->path("missing" + std::to_string(port)));
    // A device node that exists but refuses to open (here a folder: EISDIR,
    // as permission denied or an I/O error would for a real one).
    const std::string unopenable = workspace_->path("unopenable");
    std::filesystem::create_directory(unopenable);
    PortsWorkspace::pointPortAt(4, unopenable);
    // Ports 3 and 4 both fail to open but for different reasons, and the reason decides: a missing
    // device loses its row, another error keeps it.
    savePort(3, "9600");
    savePort(4, "9600", 50, "u4");

    DoCheckComportDlg dialog;
    dialog.setTimings(PortDetectionTimings{300});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QPushButton*>(QStringLiteral("start"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isDetecting(), kWait);
    // Drops the start and end messages, which this test does not check.
    MessageBox::takeShownTexts();

    QVERIFY(!PortsWorkspace::storedPort(3)); // no such device: removed
    const std::optional<DataMag::ComPortData> kept = PortsWorkspace::storedPort(4);
    QVERIFY(kept);
    QCOMPARE(kept->UserID, std::string("u4"));
    auto* results = dialog.findChild<QTableWidget*>(QStringLiteral("results"));
    // Com3's removal leaves no entry, so the only line is the error for Com4. The system's own
    // error text follows the prefix and is not compared.
    QCOMPARE(results->rowCount(), 1);
    QVERIFY(results->item(0, 0)->text().startsWith(QStringLiteral("Com4 无法打开: ")));
    dialog.reject();
}

void PortDetectionTest::refusesToStartWhileADetectionRuns() {
    // Sets the shared flag by hand, which looks to the dialog like a detection already running
    // elsewhere.
    workspace_->core().portDetecting().test_and_set();
    DoCheckComportDlg dialog;
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("start"))->click();
    // The refusal comes during the click itself, so there is nothing to wait for.
    QVERIFY(!dialog.isDetecting());
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{QStringLiteral("必须退出发送服务，才能进行端口检测!")});
    // Clears the flag again, since no detection ran that would have done so.
    workspace_->core().portDetecting().clear();
}

QTEST_MAIN(PortDetectionTest)
#include "PortDetectionTest.moc"
