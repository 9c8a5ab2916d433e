#include "PortsTestSupport.h"
#include "engine/ComportManager.h"
#include "engine/PortEntry.h"
#include "facade/ComportOp.h"
#include "facade/SmsDataInfoOp.h"
#include "modemsim/ModemSimulator.h"
#include "numbers/ImportFileStyleDlg.h"
#include "numbers/NumberCommands.h"
#include "pages/PrestoreDataPage.h"
#include "pages/SmsSendedQueuePage.h"
#include "ports/ComportConfigDlg.h"
#include "ports/ComportManangerPage.h"
#include "ports/DoCheckComportDlg.h"
#include "ports/TestComportMsgDlg.h"
#include "shell/BlankWebView.h"
#include "shell/CMainFrame.h"
#include "shell/LeftWndBar.h"
#include "shell/SheetPageManager.h"
#include "shell/ShellCommands.h"
#include "skinkit/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <algorithm>
#include <map>

namespace {

// Upper limit in milliseconds for one polled check. Polling ends as soon as the condition holds,
// so a generous value costs time only when a check fails.
constexpr int kWait = 20000;
const int kPorts[] = {3, 5, 7};

// Reads the rows of one DataType from the database on each call, so a result taken earlier does
// not follow later sends and has to be fetched again.
std::vector<DataMag::SmsInfoData> queueRows(int dataType) {
    std::vector<DataMag::SmsInfoData> rows;
    SmsDataInfoOp::getSingleton().getSmsData("DataType=" + std::to_string(dataType), 0, rows);
    return rows;
}

} // namespace

// Page 0 in a real main frame, on a database with three ports that point at
// three simulated modems. Every test starts with the three rows shown.
class PortListPageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test slot below, so a test finds new modems,
    // a new database and a new frame.
    void init();
    void cleanup();

    void showsOneStoppedRowPerBoundPort();
    void startCheckedWithNothingTickedChangesNothing();
    void startingAPortSendsItsQueueAndStoppingShowsStopped();
    void startAllTakesUntickedPortsAndStopCheckedOnlyTheTicked();
    void contextMenuIsGreyedBelowTheRowsAndOpensTheDialogsOnARow();
    void aPortsTroubleShowsInItsRowUntilTheOperatorActs();
    void shownListFollowsAnImportAndARunningPort();
    void aPortSetUpInTheDialogWithItsDeviceSends();
    void autoStartSurvivesARestart();
    void aDetectionRunAddsAndRemovesRowsAtOnce();
    void configurationStartsAStoppedPortAndSavesTheSpeed();
    void configurationResetsWriteAtOnceAndCancelKeepsTheEntry();
    void testMessageQueuesOneRowPerNumberBoundToThePort();

private:
    // openFrame and closeFrame are separate from init and cleanup so that a test can restart the
    // program in its middle and keep the database and the modems.
    void openFrame();
    void closeFrame();
    int rowOf(int port) const;
    QString cell(int port, int column) const;
    // Asks the manager anew each time instead of keeping the pointer. A port that is no longer in
    // the list gives null, so only ports known to be bound may be dereferenced.
    Engine::PortEntry* entry(int port) const {
        return Engine::ComportManager::getSingleton().findPortEntry(port);
    }
    void selectRow(int port);
    void rightClick(const QPoint& position);

    // Members are destroyed in reverse order, so the frame would go before the modems and the
    // modems before the workspace, the same order cleanup uses.
    std::unique_ptr<PortsWorkspace> workspace_;
    std::map<int, std::unique_ptr<ModemSim::ModemSimulator>> modems_;
    std::unique_ptr<CMainFrame> frame_;
    // Both pointers belong to the frame. They dangle after closeFrame until openFrame sets them
    // again.
    ComportManangerPage* page_ = nullptr;
    QTableWidget* list_ = nullptr;
};

// The port rows and device paths must be stored before the frame opens, because openFrame waits
// until the page shows three rows.
void PortListPageTest::init() {
    workspace_ = std::make_unique<PortsWorkspace>();
    for (int port : kPorts) {
        // The simulator has to exist first: its device path is known only then, and the port
        // setting is made from it.
        modems_[port] = std::make_unique<ModemSim::ModemSimulator>();
        PortsWorkspace::pointPortAt(port, modems_[port]->devicePath());
        DataMag::ComPortData row;
        row.Index = port;
        row.Band = "115200";
        // Com7 gets a speed of its own, so a row that showed another port's speed would be
        // noticed.
        row.Speed = port == 7 ? 60 : 100;
        QCOMPARE(ComportOp::getSingleton().saveComport(row), 1);
    }

    openFrame();
}

// Builds the frame with the pages these tests need and leaves page_ and list_ pointing into it.
// Anything that reads or changes port settings at start-up must be done before this call.
void PortListPageTest::openFrame() {
    // Captured by value below, so the page factory does not depend on this local still being alive
    // when it runs.
    const Engine::LinkTimings timings = shortTimings();
    // The first field is the page number that activatePage and getPage take, not a position: the
    // sent queue is page 3 although it is the third entry.
    const SheetPageTable table{
        {0, QStringLiteral("发送端口"),
         [timings] {
             auto page = std::make_unique<ComportManangerPage>(true);
             // Set before the page is handed over, so no port started through the frame can run
             // with the default timings.
             page->setLinkTimings(timings);
             return std::unique_ptr<SheetPage>(std::move(page));
         }},
        {1, QStringLiteral("预存队列"), [] { return std::make_unique<PrestoreDataPage>(false); }},
        {3, QStringLiteral("成功队列"), [] { return std::make_unique<SmsSendedQueuePage>(false); }},
    };
    frame_ = std::make_unique<CMainFrame>(table);
    NumberCommands::install(*frame_);
    frame_->show();
    // Clicks and popups are placed by window coordinates, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    page_ = dynamic_cast<ComportManangerPage*>(frame_->pageManager()->getPage(0));
    QVERIFY(page_);
    list_ = page_->portList();
    // The rows may arrive after the page itself. Waiting for them here lets the tests use rowOf
    // for the three ports without checking for -1.
    QTRY_COMPARE_WITH_TIMEOUT(list_->rowCount(), 3, kWait);
}

// Tells the frame it is closing, stops the links, then destroys the frame. The restart test calls
// this before it replaces the core, because page and workers still use the core.
void PortListPageTest::closeFrame() {
    // The workers go first: they post to the frame until they are joined.
    if (frame_)
        frame_->beginClosing();
    // The pointer form allows for there being no manager, as the check on frame_ allows for there
    // being no frame, so this also works after a set-up that stopped halfway.
    if (Engine::ComportManager* manager = Engine::ComportManager::getSingletonPtr())
        manager->stopAll();
    frame_.reset();
}

// The modems may go only after closeFrame has stopped the workers that talk to them, and the
// workspace last, because it owns the core and the directory with the database.
void PortListPageTest::cleanup() {
    closeFrame();
    modems_.clear();
    workspace_.reset();
    // Called for its effect, with the result dropped: texts recorded in this test must not be
    // found by the next one.
    MessageBox::takeShownTexts();
}

// Finds the row by the whole text of column 0, so 5 matches "Com5" but not "Com50". The row is
// looked up on each use because ports can be added and removed; -1 means the port is not listed.
int PortListPageTest::rowOf(int port) const {
    for (int row = 0; row < list_->rowCount(); ++row) {
        if (list_->item(row, 0)->text() == QStringLiteral("Com%1").arg(port))
            return row;
    }
    return -1;
}

// A port without a row gives a null string instead of a crash, so a polled check on a row that has
// not appeared yet simply goes on waiting.
QString PortListPageTest::cell(int port, int column) const {
    const int row = rowOf(port);
    return row < 0 ? QString() : list_->item(row, column)->text();
}

// Selection and tick are two different things: configureSelectedPort and testSelectedPort work on
// the selected row, while the buttons for checked ports go by the tick in column 0.
void PortListPageTest::selectRow(int port) {
    list_->clearSelection();
    list_->selectRow(rowOf(port));
}

// Press and release alone do not open a menu in a simulated click, so the context menu event is
// sent as well. sendEvent returns only after the event is handled, so a caller can check the
// menu's outcome straight away.
void PortListPageTest::rightClick(const QPoint& position) {
    QWidget* viewport = list_->viewport();
    QTest::mousePress(viewport, Qt::RightButton, {}, position);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, position);
    // The event needs the position twice, relative to the viewport for finding the row and on the
    // screen for placing the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
    QApplication::sendEvent(viewport, &event);
}

// Checks the set-up that the other tests build on: ports stopped, nothing ticked, counters at
// zero, and the speed of each port in its own row.
void PortListPageTest::showsOneStoppedRowPerBoundPort() {
    for (int port : kPorts) {
        const int row = rowOf(port);
        QVERIFY2(row >= 0, qPrintable(QStringLiteral("no row for Com%1").arg(port)));
        QCOMPARE(list_->item(row, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(cell(port, ComportManangerPage::ColState), QStringLiteral("停止"));
        QCOMPARE(cell(port, ComportManangerPage::ColBand), QStringLiteral("115200"));
        QCOMPARE(cell(port, ComportManangerPage::ColSpeed),
                 port == 7 ? QStringLiteral("60") : QStringLiteral("100"));
        QCOMPARE(cell(port, ComportManangerPage::ColSuccess), QStringLiteral("0"));
        QCOMPARE(cell(port, ComportManangerPage::ColFail), QStringLiteral("0"));
        // The tooltip names the device behind the port number.
        QVERIFY(list_->item(row, 0)->toolTip().contains(
            QString::fromStdString(modems_[port]->devicePath())));
    }
    // The context menu test works out a point below the last row from this height.
    QCOMPARE(list_->verticalHeader()->defaultSectionSize(), ComportManangerPage::kRowHeight);
    QCOMPARE(list_->horizontalHeaderItem(4)->text(), QStringLiteral("成功数目"));
}

void PortListPageTest::startCheckedWithNothingTickedChangesNothing() {
    page_->findChild<QPushButton*>(QStringLiteral("startChecked"))->click();
    // Lets updates already queued for the page arrive, so that a wrongly started port would have a
    // chance to show.
    QCoreApplication::processEvents();
    for (int port : kPorts) {
        // The run flag is written before the request is posted, so an
        // unchanged flag shows that nothing was asked of any link.
        QCOMPARE(entry(port)->runFlag.load(), 0);
        QCOMPARE(cell(port, ComportManangerPage::ColState), QStringLiteral("停止"));
    }
}

void PortListPageTest::startingAPortSendsItsQueueAndStoppingShowsStopped() {
    // The expected 1 is a success result and not a count: three numbers are queued by this call.
    QCOMPARE(SmsDataInfoOp::getSingleton().addComportSmsDatas(
                 {"13800138000", "13800138001", "13800138002"}, "hello", 5),
             1);
    list_->item(rowOf(5), 0)->setCheckState(Qt::Checked);
    page_->findChild<QPushButton*>(QStringLiteral("startChecked"))->click();

    QTRY_COMPARE_WITH_TIMEOUT(cell(5, ComportManangerPage::ColState), QStringLiteral("发送"),
                              kWait);
    // Each accepted message raises the count by one, so three queued messages must end at exactly
    // 3.
    QTRY_COMPARE_WITH_TIMEOUT(cell(5, ComportManangerPage::ColSuccess), QStringLiteral("3"), kWait);
    // Checked without waiting: once the row says 3, the modem must have taken the three messages
    // and the database must hold them as sent.
    QCOMPARE(modems_[5]->acceptedPdus().size(), std::size_t{3});
    QCOMPARE(queueRows(DataMag::SmsSent).size(), std::size_t{3});
    QCOMPARE(cell(3, ComportManangerPage::ColState), QStringLiteral("停止"));
    QCOMPARE(entry(3)->runFlag.load(), 0);

    page_->findChild<QPushButton*>(QStringLiteral("stopAll"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(cell(5, ComportManangerPage::ColState), QStringLiteral("停止"),
                              kWait);
    // Stopping ends the sending but does not clear the counter.
    QCOMPARE(cell(5, ComportManangerPage::ColSuccess), QStringLiteral("3"));
}

// Shows that the two kinds of button differ: starting all ignores the ticks, while stopping the
// checked ports leaves an unticked port running.
void PortListPageTest::startAllTakesUntickedPortsAndStopCheckedOnlyTheTicked() {
    for (int port : kPorts)
        QCOMPARE(list_->item(rowOf(port), 0)->checkState(), Qt::Unchecked);
    page_->findChild<QPushButton*>(QStringLiteral("startAll"))->click(); // 启动所有
    for (int port : kPorts)
        QTRY_COMPARE_WITH_TIMEOUT(cell(port, ComportManangerPage::ColState), QStringLiteral("发送"),
                                  kWait);

    list_->item(rowOf(5), 0)->setCheckState(Qt::Checked);
    page_->findChild<QPushButton*>(QStringLiteral("stopChecked"))->click(); // 停止选中
    QTRY_COMPARE_WITH_TIMEOUT(cell(5, ComportManangerPage::ColState), QStringLiteral("停止"),
                              kWait);
    // The flag holds what was asked for and the cell what the link reports, so both are compared.
    QCOMPARE(entry(5)->runFlag.load(), 0);
    // Once Com5 shows that it has stopped, the other two must still be sending, so there is no
    // waiting here.
    for (int port : {3, 7}) {
        QCOMPARE(cell(port, ComportManangerPage::ColState), QStringLiteral("发送"));
        QCOMPARE(entry(port)->runFlag.load(), 1);
    }

    page_->findChild<QPushButton*>(QStringLiteral("stopAll"))->click();
    for (int port : kPorts)
        QTRY_COMPARE_WITH_TIMEOUT(cell(port, ComportManangerPage::ColState), QStringLiteral("停止"),
                                  kWait);
}

void PortListPageTest::aPortsTroubleShowsInItsRowUntilTheOperatorActs() {
    // Com3's modem is unplugged while it runs; Com7 points at no device.
    PortsWorkspace::pointPortAt(7, workspace_->path("no-such-tty"));
    // Com7's path was changed after the page opened, so this relies on the device being looked up
    // when the port starts and not when the row is made.
    for (int port : {3, 7})
        list_->item(rowOf(port), 0)->setCheckState(Qt::Checked);
    page_->findChild<QPushButton*>(QStringLiteral("startChecked"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(cell(3, ComportManangerPage::ColState), QStringLiteral("发送"),
                              kWait);
    QTRY_COMPARE_WITH_TIMEOUT(cell(7, ComportManangerPage::ColState),
                              QStringLiteral("无法打开：设备不存在"), kWait);
    // Waiting for the sending state above makes this a loss of a working link, which has a
    // different text from a device that could not be opened at all.
    modems_[3]->unplug();
    // The link keeps the port and reopens it by itself; the row says why it waits.
    QTRY_COMPARE_WITH_TIMEOUT(cell(3, ComportManangerPage::ColState),
                              QStringLiteral("设备断开，重新连接中"), kWait);
    // Losing the device does not withdraw the operator's request: the flag stays 1, and that is
    // why the link keeps trying.
    QCOMPARE(entry(3)->runFlag.load(), 1);
    // A short pause proves that the text stays while the device is away and does not just flash up
    // once.
    QTest::qWait(300);
    QCOMPARE(cell(3, ComportManangerPage::ColState), QStringLiteral("设备断开，重新连接中"));

    // A stop asked for by the operator reads as a plain stop.
    page_->findChild<QPushButton*>(QStringLiteral("stopAll"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(cell(7, ComportManangerPage::ColState), QStringLiteral("停止"),
                              kWait);
    QTRY_COMPARE_WITH_TIMEOUT(cell(3, ComportManangerPage::ColState), QStringLiteral("停止"),
                              kWait);
}

void PortListPageTest::shownListFollowsAnImportAndARunningPort() {
    MessageBox::setAutoAnswer(true);
    SheetPageManager* pages = frame_->pageManager();
    // The page is shown and empty before the import, so the rows it has afterwards came from
    // following the import and not from being opened later.
    pages->activatePage(1);
    auto* prestore = dynamic_cast<PrestoreDataPage*>(pages->getPage(1));
    QVERIFY(prestore);
    QCOMPARE(prestore->list()->rowCount(), 0);
    const std::string file = workspace_->path("numbers.txt");
    {
        // The inner block closes and flushes the file before the import dialog reads it.
        QFile out(QString::fromStdString(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("13800138000\n13800138001\n13800138002\n");
    }
    // Queued before the command, because runCommand does not return until the import dialog has
    // closed.
    onNextModal<ImportFileStyleDlg>([&](ImportFileStyleDlg& dialog) {
        dialog.pathBox()->setText(QString::fromStdString(file));
        dialog.okButton()->click();
    });
    QVERIFY(frame_->runCommand(ID_IMPORT_FILE));
    // No polling here: the shown list must be up to date by the time the import command returns.
    QCOMPARE(prestore->list()->rowCount(), 3);
    QCOMPARE(prestore->totalsText(), QStringLiteral("第1页/共1页，共3条"));

    // The sent page, shown while Com5 sends, fills without a click.
    QCOMPARE(SmsDataInfoOp::getSingleton().addComportSmsDatas(
                 {"13800138000", "13800138001", "13800138002"}, "hello", 5),
             1);
    // The panel under the tree sums the queue up.
    auto* summary = frame_->leftBar()->findChild<BlankWebView*>();
    QVERIFY(summary);
    // Asks for a refresh directly, so the check does not depend on when the panel would next
    // update itself.
    summary->refreshSummary();
    // Three numbers were imported and three more queued for Com5, yet the line says 3, so the two
    // sets are not added together.
    QVERIFY2(summary->summaryText().startsWith(QStringLiteral("待发送：3 条\n已发送：0 条")),
             qPrintable(summary->summaryText()));
    QVERIFY(summary->summaryText().endsWith(QStringLiteral("运行端口：0/3")));

    pages->activatePage(3);
    auto* sent = dynamic_cast<SmsSendedQueuePage*>(pages->getPage(3));
    QVERIFY(sent);
    // Empty before the port starts, which makes the three rows below proof that the shown page
    // follows the sending.
    QCOMPARE(sent->list()->rowCount(), 0);
    // Goes to the manager directly and leaves the port page's buttons out, so the sent page has to
    // learn of the sending from the link itself.
    QVERIFY(Engine::ComportManager::requestRun(*entry(5), true));
    QTRY_COMPARE_WITH_TIMEOUT(sent->list()->rowCount(), 3, kWait);
    MessageBox::setAutoAnswer(false);
}

void PortListPageTest::aPortSetUpInTheDialogWithItsDeviceSends() {
    // Com3 points nowhere; the operator types its modem's path and starts it.
    PortsWorkspace::pointPortAt(3, workspace_->path("unplugged-tty"));
    QCOMPARE(SmsDataInfoOp::getSingleton().addComportSmsDatas({"13800138000"}, "hello", 3), 1);
    const QString modemPath = QString::fromStdString(modems_[3]->devicePath());
    selectRow(3);
    QString shownDevice;
    // What the dialog showed is carried out in a local and compared after it has closed. A failed
    // check inside the handler would leave only the handler, not the test.
    onNextModal<ComportConfigDlg>([&](ComportConfigDlg& dialog) {
        auto* device = dialog.findChild<QComboBox*>(QStringLiteral("device"));
        shownDevice = device->currentText();
        device->setCurrentText(modemPath);
        // Index 0 of this box is stop and index 1 is run, so OK both saves the new path and starts
        // the port.
        dialog.findChild<QComboBox*>(QStringLiteral("runState"))->setCurrentIndex(1);
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    page_->configureSelectedPort();
    QCOMPARE(shownDevice, QString::fromStdString(workspace_->path("unplugged-tty")));
    // This is the key pointPortAt builds for port 3, so the dialog and the test set-up write the
    // same setting.
    QCOMPARE(SystemSettingOp::getSingleton().getItemValue("Comport3Device"),
             modemPath.toStdString());
    // The count can reach 1 only if the link opened the path just typed, since the old one leads
    // nowhere. So the setting has to be saved before the port is started.
    QTRY_COMPARE_WITH_TIMEOUT(cell(3, ComportManangerPage::ColSuccess), QStringLiteral("1"), kWait);
    QCOMPARE(modems_[3]->acceptedPdus().size(), std::size_t{1});
    QVERIFY(list_->item(rowOf(3), 0)->toolTip().contains(modemPath));
}

// Ticks automatic start for Com7, ends the program and starts it again on the same database. No
// start is requested afterwards, so the port can only be running because of the saved choice.
void PortListPageTest::autoStartSurvivesARestart() {
    selectRow(7);
    onNextModal<ComportConfigDlg>([](ComportConfigDlg& dialog) {
        auto* autoStart = dialog.findChild<QCheckBox*>(QStringLiteral("autoStart"));
        QVERIFY(!autoStart->isChecked());
        autoStart->setChecked(true);
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    page_->configureSelectedPort();
    QCOMPARE(entry(7)->runFlag.load(), 0); // set up, not started

    // The order matters: frame and workers still use the old core, so they go before restart
    // replaces it, and openFrame then finds the new one.
    closeFrame();
    workspace_->restart();
    openFrame();
    QTRY_COMPARE_WITH_TIMEOUT(cell(7, ComportManangerPage::ColState), QStringLiteral("发送"),
                              kWait);
    // Com3 was not ticked, so it must stay stopped; the restart does not simply start all the
    // ports.
    QCOMPARE(cell(3, ComportManangerPage::ColState), QStringLiteral("停止"));
    // The dialog shows the choice again.
    selectRow(7);
    bool shownTicked = false;
    // This handler presses nothing. onNextModal then closes the dialog with Cancel, so looking at
    // the choice does not save anything.
    onNextModal<ComportConfigDlg>([&](ComportConfigDlg& dialog) {
        shownTicked = dialog.findChild<QCheckBox*>(QStringLiteral("autoStart"))->isChecked();
    });
    page_->configureSelectedPort();
    QVERIFY(shownTicked);
}

void PortListPageTest::contextMenuIsGreyedBelowTheRowsAndOpensTheDialogsOnARow() {
    // Viewport coordinates start below the header, so this point lies 30 pixels under the lower
    // edge of the third and last row.
    const QPoint belowRows(20, 3 * ComportManangerPage::kRowHeight + 30);
    QStringList texts;
    std::vector<bool> enabled;
    // The handler only notes what it sees, and onNextPopup closes the menu afterwards. The
    // comparisons follow in the test body, where a failure ends the test.
    onNextPopup([&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            texts << action->text();
            enabled.push_back(action->isEnabled());
        }
    });
    const int logLinesBefore = static_cast<int>(workspace_->logLines().size());
    rightClick(belowRows);
    QCOMPARE(texts, (QStringList{QStringLiteral("设置参数"), QStringLiteral("测试短信")}));
    QCOMPARE(enabled, (std::vector<bool>{false, false}));
    // A right-click is no event for the log.
    QCOMPARE(static_cast<int>(workspace_->logLines().size()), logLinesBefore);

    // On a row the items are enabled and "测试短信" opens the test dialog for it.
    const QRect rowRect = list_->visualItemRect(list_->item(rowOf(7), 1));
    QString caption;
    // Two handlers wait at the same time. This one looks only for a modal test dialog, so it
    // passes over the menu and acts once the menu item has opened the dialog.
    onNextModal<TestComportMsgDlg>([&](TestComportMsgDlg& dialog) {
        caption = dialog.findChild<QLabel*>(QStringLiteral("caption"))->text();
    });
    onNextPopup([&](QMenu& menu) {
        QVERIFY(menu.actions().at(0)->isEnabled());
        QVERIFY(menu.actions().at(1)->isEnabled());
        // Item 1 is the test message, as the order of the texts above shows. Making it active lets
        // the Return key trigger it without any mouse position.
        menu.setActiveAction(menu.actions().at(1));
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    rightClick(rowRect.center());
    QCOMPARE(caption, QStringLiteral("目标手机：（使用端口号Com7发送）"));
}

void PortListPageTest::configurationStartsAStoppedPortAndSavesTheSpeed() {
    selectRow(7);
    QString openedOn;
    onNextModal<ComportConfigDlg>([&](ComportConfigDlg& dialog) {
        auto* state = dialog.findChild<QComboBox*>(QStringLiteral("runState"));
        openedOn = state->currentText();
        state->setCurrentIndex(1);
        // Com7 was stored with speed 60, yet 100 is saved after 0 is entered: zero is replaced by
        // 100 and not by the earlier value.
        dialog.findChild<QLineEdit*>(QStringLiteral("speed"))->setText(QStringLiteral("0"));
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    page_->configureSelectedPort();
    QCOMPARE(openedOn, QStringLiteral("停止"));
    QCOMPARE(PortsWorkspace::storedPort(7)->Speed, 100);
    QTRY_COMPARE_WITH_TIMEOUT(cell(7, ComportManangerPage::ColState), QStringLiteral("发送"),
                              kWait);
    // The entry must take the new speed as well as the database, because the worker uses the
    // entry.
    QCOMPARE(entry(7)->speed.load(), 100);

    // The row is still selected, so the same port opens again, this time showing that it runs.
    // Index 0 stops it while a new speed of 250 is saved in the same step.
    onNextModal<ComportConfigDlg>([&](ComportConfigDlg& dialog) {
        openedOn = dialog.findChild<QComboBox*>(QStringLiteral("runState"))->currentText();
        dialog.findChild<QComboBox*>(QStringLiteral("runState"))->setCurrentIndex(0);
        dialog.findChild<QLineEdit*>(QStringLiteral("speed"))->setText(QStringLiteral("250"));
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    page_->configureSelectedPort();
    QCOMPARE(openedOn, QStringLiteral("发送"));
    QCOMPARE(PortsWorkspace::storedPort(7)->Speed, 250);
    QTRY_COMPARE_WITH_TIMEOUT(cell(7, ComportManangerPage::ColState), QStringLiteral("停止"),
                              kWait);
    QTRY_COMPARE_WITH_TIMEOUT(cell(7, ComportManangerPage::ColSpeed), QStringLiteral("250"), kWait);

    // Cancel saves nothing and asks nothing of the link.
    onNextModal<ComportConfigDlg>([&](ComportConfigDlg& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("runState"))->setCurrentIndex(1);
        dialog.findChild<QLineEdit*>(QStringLiteral("speed"))->setText(QStringLiteral("900"));
        dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    page_->configureSelectedPort();
    QCOMPARE(PortsWorkspace::storedPort(7)->Speed, 250);
    QCOMPARE(entry(7)->runFlag.load(), 0);
    QCOMPARE(entry(7)->speed.load(), 250);
}

void PortListPageTest::configurationResetsWriteAtOnceAndCancelKeepsTheEntry() {
    // Counters as a port that has been sending would have them.
    ComportOp::getSingleton().addSucessCount(3);
    // The calls leave two successes and one failure in the database. The entry keeps counters of
    // its own, so the same values are stored there too.
    ComportOp::getSingleton().addSucessCount(3);
    ComportOp::getSingleton().addFailCount(3);
    entry(3)->successCount.store(2);
    entry(3)->failCount.store(1);

    selectRow(3);
    QString speedAfterReset;
    // Starts at a value no counter has, so the comparison with 0 fails if the handler never ran.
    int storedSuccessWhileOpen = -1;
    onNextModal<ComportConfigDlg>([&](ComportConfigDlg& dialog) {
        auto* speed = dialog.findChild<QLineEdit*>(QStringLiteral("speed"));
        // An edit that is not saved, to see what a reset does with it. The box shows 100 again
        // afterwards, so the reset reloads the stored speed and the typed 999 is lost.
        speed->setText(QStringLiteral("999"));
        dialog.findChild<QPushButton*>(QStringLiteral("resetSuccess"))->click();
        // Read while the dialog is still open, which proves that the reset writes at once and does
        // not wait for OK.
        storedSuccessWhileOpen = PortsWorkspace::storedPort(3)->SuccessCount;
        speedAfterReset = speed->text();
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("successCount"))->text(),
                 QStringLiteral("0"));
        dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    page_->configureSelectedPort();
    QCOMPARE(storedSuccessWhileOpen, 0);
    QCOMPARE(speedAfterReset, QStringLiteral("100"));
    const DataMag::ComPortData stored = *PortsWorkspace::storedPort(3);
    QCOMPARE(stored.SuccessCount, 0);
    QCOMPARE(stored.FailCount, 1);
    QCOMPARE(stored.Speed, 100);
    // Cancel cannot undo the stored reset, but the entry is left alone: the database says 0 and
    // the entry still 2.
    QCOMPARE(entry(3)->successCount.load(), 2);

    // With OK the entry follows the reset; the other counter keeps its value.
    onNextModal<ComportConfigDlg>([&](ComportConfigDlg& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("resetFail"))->click();
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    page_->configureSelectedPort();
    QCOMPARE(PortsWorkspace::storedPort(3)->FailCount, 0);
    QCOMPARE(entry(3)->failCount.load(), 0);
    // The stored success count has been 0 since the first dialog, but only the failure counter was
    // reset in this one. OK therefore leaves the entry's 2 as it is and does not copy all counters
    // from the database.
    QCOMPARE(entry(3)->successCount.load(), 2);
}

void PortListPageTest::testMessageQueuesOneRowPerNumberBoundToThePort() {
    selectRow(5);
    // Fills in the test dialog and presses send for button 1 or quit for any other value. The
    // handler is queued before testSelectedPort because that call opens the dialog and returns
    // after it is done.
    auto send = [this](const QString& destination, const QString& text, int button) {
        onNextModal<TestComportMsgDlg>([=](TestComportMsgDlg& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("单端口测试短信"));
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("destination"))
                ->setPlainText(destination);
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("message"))->setPlainText(text);
            dialog
                .findChild<QPushButton*>(button == 1 ? QStringLiteral("send")
                                                     : QStringLiteral("quit"))
                ->click();
        });
        page_->testSelectedPort();
    };

    send(QStringLiteral("13800138000\n13912345678"), QStringLiteral("测试短信"), 1);
    std::vector<DataMag::SmsInfoData> rows = queueRows(DataMag::SmsWaiting);
    QCOMPARE(rows.size(), std::size_t{2});
    std::vector<std::string> mobiles;
    for (const DataMag::SmsInfoData& row : rows) {
        QCOMPARE(row.ComPort, 5);
        QCOMPARE(row.Message, std::string("测试短信"));
        QCOMPARE(row.USERID, std::string("Admin"));
        mobiles.push_back(row.Mobile);
    }
    // Sorted because the order of the rows is not the point here, only that each number got one
    // row.
    std::sort(mobiles.begin(), mobiles.end());
    QCOMPARE(mobiles, (std::vector<std::string>{"13800138000", "13912345678"}));

    // The number is picked out of the surrounding words, and an empty message is accepted. With
    // the two rows from before, that makes three.
    send(QStringLiteral("请联系 13712345678 谢谢"), QString(), 1);
    rows = queueRows(DataMag::SmsWaiting);
    QCOMPARE(rows.size(), std::size_t{3});
    QCOMPARE(rows.front().Mobile, std::string("13712345678")); // newest first
    QCOMPARE(rows.front().Message, std::string());

    // "退出", and text without a number, queue nothing.
    send(QStringLiteral("13600136000"), QStringLiteral("x"), 2);
    send(QStringLiteral("没有号码"), QStringLiteral("x"), 1);
    QCOMPARE(queueRows(DataMag::SmsWaiting).size(), std::size_t{3});
    // The port is stopped, so the rows stay waiting.
    QCOMPARE(modems_[5]->acceptedPdus().size(), std::size_t{0});
}

// QTEST_MAIN supplies the QApplication the widgets need. The moc output is included by hand
// because the class with Q_OBJECT is declared in a source file; a slot defined further down still
// runs, since the class declares it.
QTEST_MAIN(PortListPageTest)
#include "PortListPageTest.moc"

// Com3 and Com7 still answer, Com5's device is gone and a modem appeared
// behind Com9: after the run the list shows 3, 7 and 9 without a restart,
// and the new port sends.
void PortListPageTest::aDetectionRunAddsAndRemovesRowsAtOnce() {
    ModemSim::ModemSimulator com9;
    SystemSettingOp::getSingleton().setItemValue("TestComportRange", "60");
    // Ports 2 to 59 except 3 and 7 are pointed at files that do not exist, so devices on the
    // machine running the test cannot turn up in the result. This also takes Com5 away from the
    // modem that init gave it.
    for (int port = 2; port < 60; ++port) {
        if (port != 3 && port != 7)
            PortsWorkspace::pointPortAt(port, workspace_->path("missing" + std::to_string(port)));
    }
    // Must follow the loop, which has just given Com9 a missing path too.
    PortsWorkspace::pointPortAt(9, com9.devicePath());
    // Kept to compare addresses later: an entry that was deleted and built again would not count
    // as the same port going on.
    Engine::PortEntry* const kept = entry(3);

    MessageBox::setAutoAnswer(true);
    DoCheckComportDlg dialog(frame_.get());
    dialog.setTimings(PortDetectionTimings{300});
    // The test creates the dialog itself, so it also has to connect the result to the page.
    connect(&dialog, &DoCheckComportDlg::detectionFinished, page_,
            &ComportManangerPage::applyDetectedPorts);
    // Created after the connection above. Slots run in the order they were connected, so when the
    // signal comes on this thread, the page has applied the ports before the spy counts it.
    QSignalSpy finished(&dialog, &DoCheckComportDlg::detectionFinished);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("start"))->click();
    // A run may go through dozens of ports that do not answer, so it gets a longer limit than
    // kWait.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);

    QCOMPARE(rowOf(5), -1);
    QCOMPARE(entry(5), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(9) >= 0, kWait);
    // One port left and one came, so the count is 3 as before and proves little alone; the checks
    // on the single rows complete it.
    QCOMPARE(list_->rowCount(), 3);
    QVERIFY(rowOf(3) >= 0 && rowOf(7) >= 0);
    QCOMPARE(entry(3), kept); // a port still there keeps its worker and counters
    QCOMPARE(cell(9, ComportManangerPage::ColState), QStringLiteral("停止"));
    QVERIFY(MessageBox::takeShownTexts().contains(QStringLiteral("检测结束，端口列表已更新。")));
    dialog.close();

    // These numbers are not bound to a port. Com9 is the only one started, so it has to be the one
    // that takes the message.
    std::vector<DataMag::PrestoreData> numbers(1);
    numbers[0].Mobile = "13800000009";
    SmsDataInfoOp::getSingleton().addPrestoreSmsDatas(numbers, "via Com9");
    QVERIFY(Engine::ComportManager::requestRun(*entry(9), true));
    // Finished, not only claimed: the sending port is written with the outcome.
    const std::string sent = SmsDataInfoOp::viewCondition(DataMag::SmsSent);
    QTRY_COMPARE_WITH_TIMEOUT(SmsDataInfoOp::getSingleton().getSmsDataCount(sent), 1, kWait);
    std::vector<DataMag::SmsInfoData> rows;
    SmsDataInfoOp::getSingleton().getSmsData(sent, 0, rows);
    QCOMPARE(rows.front().SentPort, 9);
}
