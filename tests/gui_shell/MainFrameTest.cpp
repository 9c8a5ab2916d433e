#include "MainFrameTest.h"

#include "ApplicationCore.h"
#include "COstrelCardSmsApp.h"
#include "FreeWatch.h"
#include "TestPages.h"
#include "engine/PortEntry.h"
#include "facade/SystemSettingOp.h"
#include "shell/CMainFrame.h"
#include "shell/PageControllerBar.h"
#include "shell/RightMainWindow.h"
#include "shell/SheetPageManager.h"
#include "shell/ShellCommands.h"
#include "skinkit/BaseSkinDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <atomic>
#include <thread>

namespace {

const QString kTitleStart = QStringLiteral("Ostrel商务PelmoV1.0  服务热线：");

// The program's page table with probes at 0 and at the live pages, and,
// when missingPage is set, one id without a page.
SheetPageTable probeTable(int missingPage = -1) {
    SheetPageTable table = sheetPageTable();
    for (SheetPageSlot& slot : table) {
        if (slot.id == PAGE_PORTS)
            slot.make = [] { return std::make_unique<PortsProbePage>(); };
        else if (slot.id >= PAGE_LIVE_SENDING && slot.id <= PAGE_LIVE_REPLIES)
            slot.make = [] { return std::make_unique<LiveProbePage>(); };
        else
            slot.make = [] { return std::make_unique<ProbePage>(); };
        if (slot.id == missingPage)
            slot.make = nullptr;
    }
    return table;
}

void select(CMainFrame& frame, int id) {
    frame.navigationTree()->setCurrentItem(frame.navigationTree()->entryForPage(id));
}

QRect areaRect(CMainFrame& frame) {
    return QRect(QPoint(0, 0), frame.rightView()->size());
}

void showAt(CMainFrame& frame, QSize size) {
    frame.showNormal();
    frame.resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTRY_COMPARE(frame.pageManager()->getPageRect(), areaRect(frame));
}

Engine::EngineMessage message(int id, Engine::PortEntry* entry = nullptr, long wParam = 0) {
    Engine::EngineMessage m;
    m.id = id;
    m.entry = entry;
    m.wParam = wParam;
    return m;
}

// A record of the message's kind whose block FreeWatch watches.
const void* attachRecord(Engine::EngineMessage& m, const std::string& mobile) {
    const void* block = nullptr;
    if (m.id == Engine::WM_STATUS_REPORT) {
        auto r = std::make_unique<DataMag::SmsStatus>();
        r->Mobile = mobile;
        block = r.get();
        m.record = std::move(r);
    } else if (m.id == Engine::WM_REPLY_RECEIVED) {
        auto r = std::make_unique<DataMag::ReplyMessage>();
        r->Mobile = mobile;
        block = r.get();
        m.record = std::move(r);
    } else {
        auto r = std::make_unique<DataMag::SmsInfoData>();
        r->Mobile = mobile;
        block = r.get();
        m.record = std::move(r);
    }
    FreeWatch::watch(block);
    return block;
}

} // namespace

MainFrameTest::MainFrameTest() = default;
MainFrameTest::~MainFrameTest() = default;

void MainFrameTest::initTestCase() {
    app_ = std::make_unique<COstrelCardSmsApp>();
    QVERIFY(app_->initInstance());
    QVERIFY(QTest::qWaitForWindowExposed(app_->mainFrame()));
}

void MainFrameTest::cleanupTestCase() {
    app_->exitInstance();
}

void MainFrameTest::startsWithPageZeroAndNoEntrySelected() {
    CMainFrame& frame = *app_->mainFrame();
    QVERIFY(QFileInfo::exists(QDir::current().filePath("OstrelData.db")));
    QCOMPARE(ApplicationCore::getSingleton().getMainFrame(), &frame);
    QVERIFY(frame.windowState().testFlag(Qt::WindowMaximized));

    PageControllerBar* tree = frame.navigationTree();
    // The pages in flight follow the send queue; the others keep their order.
    const std::vector<std::pair<QString, int>> entries{
        {"发送端口", PAGE_PORTS},         {"预存队列", PAGE_PRESTORE},
        {"发送队列", PAGE_SEND_QUEUE},    {"发送中", PAGE_SENDING},
        {"成功队列", PAGE_SENT_QUEUE},    {"失败队列", PAGE_FAILED_QUEUE},
        {"停发队列", PAGE_STOPPED_QUEUE}, {"状态回执", PAGE_STATUS},
        {"回复短信", PAGE_REPLIES},       {"发送实况", PAGE_LIVE_SENDING},
        {"回执实况", PAGE_LIVE_STATUS},   {"回复实况", PAGE_LIVE_REPLIES},
        {"关于Ostrel", PAGE_WEBSITE},     {"统计报表", PAGE_STATISTICS},
        {"群发任务", PAGE_CAMPAIGNS},     {"黑名单", PAGE_BLACKLIST}};
    QCOMPARE(tree->topLevelItemCount(), PAGE_COUNT);
    for (int i = 0; i < PAGE_COUNT; ++i) {
        QCOMPARE(tree->topLevelItem(i)->text(0), entries[i].first);
        QCOMPARE(tree->topLevelItem(i)->data(0, PageControllerBar::kPageIdRole).toInt(),
                 entries[i].second);
        QVERIFY(!tree->topLevelItem(i)->icon(0).isNull());
    }
    QVERIFY(tree->selectedItems().isEmpty());

    SheetPageManager& pages = *frame.pageManager();
    SheetPage* zero = pages.getPage(PAGE_PORTS);
    QCOMPARE(pages.getCurrentPage(), zero);
    QVERIFY(zero->isVisible());
    QCOMPARE(zero->geometry(), areaRect(frame));
    for (int id = 1; id < PAGE_COUNT; ++id)
        QVERIFY(!pages.getPage(id)->isVisible());

    select(frame, PAGE_PORTS);
    QCOMPARE(pages.getCurrentPage(), zero);
    QVERIFY(zero->isVisible() && zero->isActive());
}

void MainFrameTest::eachEntryShowsItsPageAtTheAreaSize() {
    CMainFrame& frame = *app_->mainFrame();
    showAt(frame, QSize(1100, 760));
    SheetPageManager& pages = *frame.pageManager();
    for (int id = 0; id < PAGE_COUNT; ++id) {
        select(frame, id);
        QCOMPARE(pages.getCurrentPage(), pages.getPage(id));
        for (const auto& [other, page] : pages.pages()) {
            QCOMPARE(page->isVisible(), other == id);
            QCOMPARE(page->isActive(), other == id);
        }
        QCOMPARE(pages.getPage(id)->geometry(), areaRect(frame));
    }
}

void MainFrameTest::aPageHiddenDuringAResizeFitsWhenShown() {
    CMainFrame& frame = *app_->mainFrame();
    showAt(frame, QSize(1000, 700));
    select(frame, PAGE_SENT_QUEUE);
    const QRect before = areaRect(frame);
    showAt(frame, QSize(820, 640));
    QVERIFY(areaRect(frame) != before);
    QCOMPARE(frame.pageManager()->getPage(PAGE_SENT_QUEUE)->geometry(), areaRect(frame));
    select(frame, PAGE_STOPPED_QUEUE);
    QCOMPARE(frame.pageManager()->getPage(PAGE_STOPPED_QUEUE)->geometry(), areaRect(frame));
    QCOMPARE(frame.pageManager()->getPage(PAGE_STOPPED_QUEUE)->pageRect(), areaRect(frame));
}

void MainFrameTest::anEntryWithoutAPageHidesTheCurrentPage() {
    CMainFrame frame(probeTable(PAGE_STOPPED_QUEUE));
    showAt(frame, QSize(900, 600));
    SheetPageManager& pages = *frame.pageManager();
    QCOMPARE(frame.navigationTree()->topLevelItemCount(), PAGE_COUNT);
    QCOMPARE(pages.getPage(PAGE_STOPPED_QUEUE), nullptr);

    select(frame, PAGE_PRESTORE);
    select(frame, PAGE_STOPPED_QUEUE);
    QCOMPARE(pages.getCurrentPage(), nullptr);
    QVERIFY(!pages.getPage(PAGE_PRESTORE)->isVisible());
    QVERIFY(!pages.getPage(PAGE_PRESTORE)->isActive());

    select(frame, PAGE_PRESTORE);
    QCOMPARE(pages.getCurrentPage(), pages.getPage(PAGE_PRESTORE));
    QVERIFY(pages.getPage(PAGE_PRESTORE)->isVisible());
}

void MainFrameTest::anyTitleShowsTheFixedTitle() {
    CMainFrame& frame = *app_->mainFrame();
    for (const QString& asked : {QStringLiteral("Ostrel短信网"), QStringLiteral("x"), QString()}) {
        frame.setWindowTitle(asked);
        QCOMPARE(frame.windowTitle(), frame.fixedTitle());
    }
    QVERIFY(frame.fixedTitle().startsWith(kTitleStart));
    QVERIFY(frame.fixedTitle().contains(QStringLiteral(" 网址：")));

    // The hotline and the web address come from the settings.
    SystemSettingOp& settings = SystemSettingOp::getSingleton();
    settings.setItemValue("ServiceHotline", "400-111-2222");
    settings.setItemValue("WebAddress", "www.example.org");
    {
        CMainFrame configured(probeTable());
        QCOMPARE(configured.windowTitle(),
                 kTitleStart + QStringLiteral("400-111-2222 网址：www.example.org"));
    }
    settings.setItemValue("ServiceHotline", "");
    settings.setItemValue("WebAddress", "");
}

void MainFrameTest::menuHasItsPopupsItemsAndPrompts() {
    struct Item {
        QString popup, text;
        int id;
        QString prompt;
    };
    const std::vector<Item> expected{
        {"Pelmo", "短信互动服务", ID_INTERACTIVE_SMS, "短信互动服务"},
        {"Pelmo", "短信营销服务", ID_MARKETING_SMS, "短信营销"},
        {"短信导入", "从文件导入", ID_IMPORT_FILE, "导入文件"},
        {"短信导入", "粘贴或手动输入", ID_INPUT_NUMBERS, "手工录入"},
        {"系统设置", "检测端口", ID_DETECT_PORTS, "检测端口号"},
        {"系统设置", "号码规则", ID_NUMBER_RULES, "号码规则"},
        {"系统设置", "发送设置", ID_SEND_SETTINGS, "短信编码与有效期"},
        {"系统设置", "系统参数", ID_SYSTEM_SETTINGS, "上传、网页、重发与HTTP接口的设置"},
        {"Ostrel短信网", "关于我们", ID_APP_ABOUT,
         "Display program information, version number and copyright"},
    };
    CMainFrame& frame = *app_->mainFrame();
    std::vector<Item> actual;
    QStringList popups;
    for (QAction* popup : frame.menuBar()->actions()) {
        popups << popup->text();
        const QList<QAction*> items = popup->menu()->actions();
        for (QAction* item : items) {
            if (!item->isSeparator())
                actual.push_back(
                    {popup->text(), item->text(), item->data().toInt(), item->statusTip()});
        }
        if (popup->text() == QLatin1String("Pelmo"))
            QVERIFY(items.last()->isSeparator());
    }
    QCOMPARE(popups, (QStringList{"Pelmo", "短信导入", "系统设置", "Ostrel短信网"}));
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(actual[i].popup, expected[i].popup);
        QCOMPARE(actual[i].text, expected[i].text);
        QCOMPARE(actual[i].id, expected[i].id);
        QCOMPARE(actual[i].prompt, expected[i].prompt);
        QCOMPARE(frame.commandAction(expected[i].id)->text(), expected[i].text);
        // The program serves every command of its menu.
        QVERIFY2(frame.commandAction(expected[i].id)->isEnabled(), qPrintable(expected[i].text));
    }
}

void MainFrameTest::barsHaveTheirFixedContent() {
    CMainFrame frame(probeTable());
    const QList<QToolBar*> toolBars = frame.findChildren<QToolBar*>();
    QCOMPARE(toolBars.size(), 1);
    QCOMPARE(toolBars.front()->actions().size(), 1);
    QAction* button = toolBars.front()->actions().front();
    QCOMPARE(button, frame.commandAction(ID_TOOLBAR_BUTTON));
    // It reloads the shown list: a command of its own, enabled.
    QVERIFY(button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("刷新数据"));
    QVERIFY(frame.runCommand(ID_TOOLBAR_BUTTON));

    QStringList panes;
    for (QLabel* label : frame.statusBar()->findChildren<QLabel*>())
        panes << label->text();
    QCOMPARE(panes, (QStringList{"Ready", "CAP", "NUM", "SCRL"}));
}

void MainFrameTest::commandsRunTheirRegisteredHandlers() {
    CMainFrame frame(probeTable());
    QAction* import = frame.commandAction(ID_IMPORT_FILE);
    QVERIFY(!import->isEnabled());
    import->trigger();

    int runs = 0;
    frame.setCommandHandler(ID_IMPORT_FILE, [&runs] { ++runs; });
    QVERIFY(import->isEnabled());
    import->trigger();
    QCOMPARE(runs, 1);
    QVERIFY(!frame.runCommand(ID_NUMBER_RULES));
    QVERIFY(!frame.commandAction(ID_NUMBER_RULES)->isEnabled());

    frame.setCommandHandler(ID_IMPORT_FILE, nullptr);
    QVERIFY(!import->isEnabled());
    QVERIFY(!frame.runCommand(ID_IMPORT_FILE));
    QCOMPARE(runs, 1);
}

void MainFrameTest::webCommandsOpenOnlyWebPages() {
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "openUrl");
    CMainFrame frame(probeTable());
    SystemSettingOp& settings = SystemSettingOp::getSingleton();

    frame.commandAction(ID_MARKETING_SMS)->trigger();
    frame.commandAction(ID_INTERACTIVE_SMS)->trigger();
    QCOMPARE(recorder.opened.size(), 2);
    QCOMPARE(recorder.opened[0].scheme(), QStringLiteral("https"));

    settings.setItemValue("HomePage", "http://sms.example.org/home");
    settings.setItemValue("InteractiveSmsPage", "file:///etc/passwd");
    frame.commandAction(ID_MARKETING_SMS)->trigger();
    frame.commandAction(ID_INTERACTIVE_SMS)->trigger();
    QCOMPARE(recorder.opened.size(), 3);
    QCOMPARE(recorder.opened[2], QUrl("http://sms.example.org/home"));

    // An empty setting switches its command off.
    settings.setItemValue("HomePage", "");
    settings.setItemValue("InteractiveSmsPage", "");
    frame.commandAction(ID_MARKETING_SMS)->trigger();
    frame.commandAction(ID_INTERACTIVE_SMS)->trigger();
    QCOMPARE(recorder.opened.size(), 3);
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

void MainFrameTest::aboutCommandShowsTheSkinnedAboutBox() {
    QString title;
    bool hadIcon = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        auto* box = qobject_cast<BaseSkinDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        hadIcon = !box->windowIcon().isNull();
        box->accept();
    });
    QVERIFY(app_->mainFrame()->runCommand(ID_APP_ABOUT));
    QCOMPARE(title, QStringLiteral("关于Ostrel"));
    QVERIFY(hadIcon);
}

void MainFrameTest::newAndOpenDoNoHarm() {
    CMainFrame& frame = *app_->mainFrame();
    frame.activateWindow();
    SheetPage* current = frame.pageManager()->getCurrentPage();
    QVERIFY(frame.commandAction(ID_FILE_NEW)->isEnabled());
    QTest::keyClick(&frame, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(frame.windowTitle(), frame.fixedTitle());
    QCOMPARE(frame.pageManager()->getCurrentPage(), current);
}

void MainFrameTest::recordMessagesReachTheirPageAndAreFreed_data() {
    QTest::addColumn<int>("messageId");
    QTest::addColumn<int>("pageId");
    QTest::addColumn<bool>("pagePresent");
    const std::tuple<const char*, int, int> kinds[] = {
        {"sent", Engine::WM_SMS_SENT, PAGE_LIVE_SENDING},
        {"failed", Engine::WM_SMS_FAILED, PAGE_LIVE_SENDING},
        {"status report", Engine::WM_STATUS_REPORT, PAGE_LIVE_STATUS},
        {"reply", Engine::WM_REPLY_RECEIVED, PAGE_LIVE_REPLIES},
    };
    for (const auto& [name, id, page] : kinds) {
        QTest::newRow(name) << id << page << true;
        QTest::newRow((std::string(name) + ", page missing").c_str()) << id << page << false;
    }
}

void MainFrameTest::recordMessagesReachTheirPageAndAreFreed() {
    QFETCH(int, messageId);
    QFETCH(int, pageId);
    QFETCH(bool, pagePresent);
    CMainFrame frame(probeTable(pagePresent ? -1 : pageId));
    auto* ports = dynamic_cast<PortsProbePage*>(frame.pageManager()->getPage(PAGE_PORTS));

    // The port has no row in the list: its row stays as it is.
    Engine::PortEntry entry;
    entry.portNumber = 7;
    Engine::EngineMessage m = message(messageId, &entry);
    const void* record = attachRecord(m, "13800138000");
    frame.postMessage(std::move(m));
    QTRY_VERIFY(FreeWatch::freed());

    const bool sending = messageId == Engine::WM_SMS_SENT || messageId == Engine::WM_SMS_FAILED;
    QCOMPARE(ports->refreshes.load(), sending ? 1 : 0);
    QCOMPARE(ports->rowsRedrawn, 0);
    QVERIFY(ports->rows.empty());
    for (int id : {PAGE_LIVE_SENDING, PAGE_LIVE_STATUS, PAGE_LIVE_REPLIES}) {
        auto* live = dynamic_cast<LiveProbePage*>(frame.pageManager()->getPage(id));
        if (!live)
            continue;
        if (id == pageId) {
            QCOMPARE(live->records, std::vector<const void*>{record});
            QCOMPARE(live->mobiles, std::vector<std::string>{"13800138000"});
            QCOMPARE(live->ports, std::vector<int>{7}); // the port it came by
        } else {
            QVERIFY(live->records.empty());
        }
    }
}

void MainFrameTest::portStateSetsTheRunFlagAndRefreshesTheRow() {
    CMainFrame frame(probeTable());
    auto* ports = dynamic_cast<PortsProbePage*>(frame.pageManager()->getPage(PAGE_PORTS));
    Engine::PortEntry entry;
    frame.sendMessage(message(Engine::WM_PORT_BOUND, &entry)); // GUI thread: handled at once
    QCOMPARE(ports->added.load(), 1);

    frame.postMessage(message(Engine::WM_PORT_STATE, &entry, 2));
    QTRY_COMPARE(ports->rowsRedrawn, 1);
    QCOMPARE(entry.runFlag.load(), 1);
    frame.postMessage(message(Engine::WM_PORT_STATE, &entry, 1));
    QTRY_COMPARE(ports->rowsRedrawn, 2);
    QCOMPARE(entry.runFlag.load(), 0);
}

void MainFrameTest::portBoundIsHandledBeforeTheWorkerGoesOn() {
    CMainFrame frame(probeTable());
    auto* ports = dynamic_cast<PortsProbePage*>(frame.pageManager()->getPage(PAGE_PORTS));
    Engine::PortEntry entry;
    std::atomic<int> seenAfterReturn{-1};
    std::thread worker([&] {
        frame.sendMessage(message(Engine::WM_PORT_BOUND, &entry));
        seenAfterReturn = ports->added.load();
    });
    QTRY_VERIFY(seenAfterReturn.load() != -1);
    worker.join();
    QCOMPARE(seenAfterReturn.load(), 1);
    QVERIFY(ports->rows.contains(&entry));
}

void MainFrameTest::sendingWhileTheWindowClosesDoesNotBlock() {
    CMainFrame frame(probeTable());
    auto* ports = dynamic_cast<PortsProbePage*>(frame.pageManager()->getPage(PAGE_PORTS));
    Engine::PortEntry entry;

    // The GUI thread stops handling messages and joins a worker that is
    // sending: closing releases the worker.
    std::atomic<bool> sending{false};
    std::thread worker([&] {
        Engine::EngineMessage m = message(Engine::WM_SMS_SENT, &entry);
        attachRecord(m, "13900139000");
        sending = true;
        frame.sendMessage(std::move(m));
    });
    while (!sending.load())
        std::this_thread::yield();
    frame.beginClosing();
    worker.join();
    QCoreApplication::sendPostedEvents(&frame);
    QTRY_VERIFY(FreeWatch::freed());

    // Once closing, a sent message is dropped (and freed) without waiting.
    std::thread late([&] {
        Engine::EngineMessage m = message(Engine::WM_PORT_BOUND, &entry);
        frame.sendMessage(std::move(m));
    });
    late.join();
    QCoreApplication::sendPostedEvents(&frame);
    QCOMPARE(ports->added.load(), 0);
}

void MainFrameTest::grabScreens() {
    // Pictures to look at: in OSTREL_GRAB_DIR=<folder> when given, otherwise
    // in a folder of the temporary directory.
    QString dir = qEnvironmentVariable("OSTREL_GRAB_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/ostrel-frame-shots");
    QVERIFY(QDir().mkpath(dir));
    CMainFrame& frame = *app_->mainFrame();
    showAt(frame, QSize(1100, 760));
    for (int id : {PAGE_PORTS, PAGE_PRESTORE, PAGE_LIVE_SENDING, PAGE_WEBSITE, PAGE_STATISTICS}) {
        select(frame, id);
        QVERIFY(frame.grab().save(QStringLiteral("%1/frame-page%2.png").arg(dir).arg(id)));
    }
    frame.menuBar()->actions().front()->menu()->popup(frame.mapToGlobal(QPoint(10, 30)));
    QVERIFY(frame.menuBar()->actions().front()->menu()->grab().save(dir + "/menu-pelmo.png"));
    frame.menuBar()->actions().front()->menu()->hide();
    QTimer::singleShot(0, [dir] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box->grab().save(dir + "/about.png"));
        static_cast<QDialog*>(box)->accept();
    });
    app_->mainFrame()->runCommand(ID_APP_ABOUT);
}
