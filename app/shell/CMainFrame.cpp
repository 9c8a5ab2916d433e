#include "shell/CMainFrame.h"

#include "ApplicationCore.h"
#include "GlobalEvn.h"
#include "api/LocalConsole.h"
#include "corekit/Log.h"
#include "engine/PortEntry.h"
#include "engine/PortState.h"
#include "facade/SystemSettingOp.h"
#include "ports/PortStateText.h"
#include "recstore/CADOException.h"
#include "recstore/SqlDialect.h"
#include "shell/DeskLink.h"
#include "shell/LeftWndBar.h"
#include "shell/ListRefresher.h"
#include "shell/LiveEntryView.h"
#include "shell/PageControllerBar.h"
#include "shell/PortRowView.h"
#include "shell/RightMainWindow.h"
#include "shell/SheetPage.h"
#include "shell/SheetPageManager.h"
#include "shell/ShellCommands.h"
#include "skinkit/CEnToolBar.h"
#include "skinkit/CMenuEx.h"
#include "skinkit/CStatusBarACT.h"
#include "skinkit/CThemed.h"
#include "skinkit/SkinResource.h"
#include "skinkit/UiThemeLoader.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QThread>
#include <QUrl>
#include <condition_variable>
#include <mutex>

namespace {

constexpr const char* kProductCaption = "Ostrel商务PelmoV" OSTREL_VERSION;
constexpr const char* kInitialTitle = "PelmoV" OSTREL_VERSION;

// Settings behind the title and the two web commands, with the values a new
// install shows.
constexpr const char* kHotlineSetting = "ServiceHotline";
constexpr const char* kHotlineDefault = "400-000-0000";
constexpr const char* kWebAddressSetting = "WebAddress";
constexpr const char* kWebAddressDefault = "www.ostrel.example";
constexpr const char* kInteractivePageSetting = "InteractiveSmsPage";
constexpr const char* kInteractivePageDefault = "https://www.ostrel.example/sms/interactive";
constexpr const char* kHomePageSetting = "HomePage";
constexpr const char* kHomePageDefault = "https://www.ostrel.example/";

// The setting's value, or fallback when it has none or the database is away.
QString settingValue(const char* name, const char* fallback) {
    if (SystemSettingOp* settings = SystemSettingOp::getSingletonPtr()) {
        try {
            // A setting that exists is used as it is, also when empty.
            if (const std::optional<std::string> value = settings->findItemValue(name))
                return QString::fromStdString(*value);
        } catch (const DataMag::CADOException& e) {
            Common::logMessage(std::string("setting ") + name +
                                   " cannot be read: " + e.getDescription(),
                               Common::LogLevelWarning);
        }
    }
    return QString::fromUtf8(fallback);
}

// A sender waits on this until the GUI thread handled its message.
struct SendTicket {
    bool done = false;
};

} // namespace

struct CMainFrame::SendGate {
    std::mutex mutex;
    std::condition_variable handled;
    bool closing = false;

    void complete(SendTicket& ticket) {
        {
            std::lock_guard lock(mutex);
            ticket.done = true;
        }
        handled.notify_all();
    }
};

// An engine message on its way to the GUI thread. It owns the message, so the
// record is freed with the event, also when Qt discards it undelivered.
class CMainFrame::MessageEvent : public QEvent {
public:
    static QEvent::Type eventType() {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }

    MessageEvent(Engine::EngineMessage posted, std::shared_ptr<SendGate> gate = nullptr,
                 std::shared_ptr<SendTicket> ticket = nullptr)
        : QEvent(eventType()), message(std::move(posted)), gate_(std::move(gate)),
          ticket_(std::move(ticket)) {}

    ~MessageEvent() override {
        // Free the record before the sender goes on.
        message.record = std::monostate{};
        if (gate_ && ticket_)
            gate_->complete(*ticket_);
    }

    Engine::EngineMessage message;

private:
    std::shared_ptr<SendGate> gate_;
    std::shared_ptr<SendTicket> ticket_;
};

CMainFrame::CMainFrame(const SheetPageTable& pages, QWidget* parent)
    : QMainWindow(parent), theme_(UiThemeLoader::load()), gate_(std::make_shared<SendGate>()) {
    fixedTitle_ = QString::fromUtf8(kProductCaption) +
                  QCoreApplication::translate("CMainFrame", "  服务热线：") +
                  settingValue(kHotlineSetting, kHotlineDefault) +
                  QCoreApplication::translate("CMainFrame", " 网址：") +
                  settingValue(kWebAddressSetting, kWebAddressDefault);
    setWindowIcon(SkinResource::icon(SkinResource::kProgramIcon));

    createClient(pages);
    createToolBar();
    createStatusBar();
    createMenu();

    setCommandHandler(ID_INTERACTIVE_SMS, [this] {
        openSettingPage(kInteractivePageSetting, kInteractivePageDefault);
    });
    setCommandHandler(ID_MARKETING_SMS,
                      [this] { openSettingPage(kHomePageSetting, kHomePageDefault); });

    // Without a window manager a maximise request is ignored: start at the
    // screen's working area so the window is usable there too.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    setWindowTitle(QString::fromUtf8(kInitialTitle));
}

CMainFrame::~CMainFrame() {
    beginClosing();
    deskLink_.reset(); // its feed stops before the pages it feeds go
    // The pages go with the child windows after this body.
    portRows_ = nullptr;
    liveSending_ = liveStatuses_ = liveReplies_ = nullptr;
    if (ApplicationCore* core = ApplicationCore::getSingletonPtr();
        core && core->getMainFrame() == this)
        core->setMainFrame(nullptr);
}

void CMainFrame::createClient(const SheetPageTable& pages) {
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    setCentralWidget(splitter_);
    // The port workers that the right area starts post to the frame at once.
    if (ApplicationCore* core = ApplicationCore::getSingletonPtr())
        core->setMainFrame(this);
    leftBar_ = new LeftWndBar(pages, splitter_);
    rightView_ = new RightMainWindow(splitter_);
    splitter_->addWidget(leftBar_);
    splitter_->addWidget(rightView_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({LeftWndBar::kInitialWidth, 100});
    rightView_->createPages(pages);
    leftBar_->navigationTree()->setPageManager(rightView_->pageManager());
    refresher_ = std::make_unique<ListRefresher>(rightView_->pageManager());
    bindEngineViews();
}

void CMainFrame::bindEngineViews() {
    SheetPageManager* manager = pageManager();
    if (!manager)
        return;
    auto view = [manager](int id) {
        SheetPage* page = manager->getPage(id);
        return page ? page->liveEntryView() : nullptr;
    };
    if (SheetPage* ports = manager->getPage(PAGE_PORTS))
        portRows_ = ports->portRowView();
    liveSending_ = view(PAGE_LIVE_SENDING);
    liveStatuses_ = view(PAGE_LIVE_STATUS);
    liveReplies_ = view(PAGE_LIVE_REPLIES);
    // Several hosts on one server: the desk shows their ports and events too.
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    if (environment && DataMag::SqlDialect::isServerName(environment->getDatabasePath())) {
        deskLink_ =
            std::make_unique<DeskLink>(portRows_, liveSending_, liveStatuses_, liveReplies_);
        deskLink_->start(environment->getDatabasePath(), environment->getDatabasePassword());
    }
}

void CMainFrame::createToolBar() {
    toolBar_ = new CEnToolBar(this);
    toolBar_->setObjectName(QStringLiteral("mainToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    // The toolbar's one button reloads the list shown.
    auto* button = new QAction(QIcon(SkinResource::toolbarPath(128)), tr("刷新数据"), this);
    button->setObjectName(QStringLiteral("refreshButton"));
    button->setToolTip(tr("刷新数据"));
    button->setData(ID_TOOLBAR_BUTTON);
    connect(button, &QAction::triggered, this, [this] { runCommand(ID_TOOLBAR_BUTTON); });
    actions_[ID_TOOLBAR_BUTTON] = button;
    toolBar_->addAction(button);
    setCommandHandler(ID_TOOLBAR_BUTTON, [this] { refresher_->refreshNow(); });
    if (CThemed::IsThemeActive())
        toolBar_->SetBackgroundColors(theme_.crToolbarLight, theme_.crToolbarDark, 0);
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void CMainFrame::createStatusBar() {
    statusBar_ = new CStatusBarACT(this);
    auto* idle = new QLabel(QStringLiteral("Ready"), statusBar_);
    idle->setObjectName(QStringLiteral("messagePane"));
    statusBar_->addWidget(idle, 1);
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        // The lock keys' state is not readable here; the panes show greyed.
        auto* pane = new QLabel(QString::fromLatin1(indicator), statusBar_);
        pane->setObjectName(QString::fromLatin1(indicator));
        pane->setEnabled(false);
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        statusBar_->addPermanentWidget(pane);
    }
    if (CThemed::IsThemeActive())
        statusBar_->SetBackgroundColors(theme_.crStatusBarLight, theme_.crStatusBarDark, 0);
    setStatusBar(statusBar_);
}

void CMainFrame::createMenu() {
    menu_ = new CMenuEx(this);
    QMenu* pelmo = menu_->addMenu(QStringLiteral("Pelmo"));
    addCommand(pelmo, ID_INTERACTIVE_SMS, QCoreApplication::translate("CMainFrame", "短信互动服务"),
               QCoreApplication::translate("CMainFrame", "短信互动服务"));
    addCommand(pelmo, ID_MARKETING_SMS, QCoreApplication::translate("CMainFrame", "短信营销服务"),
               QCoreApplication::translate("CMainFrame", "短信营销"));
    pelmo->addSeparator();

    QMenu* import = menu_->addMenu(QCoreApplication::translate("CMainFrame", "短信导入"));
    addCommand(import, ID_IMPORT_FILE, QCoreApplication::translate("CMainFrame", "从文件导入"),
               QCoreApplication::translate("CMainFrame", "导入文件"));
    addCommand(import, ID_INPUT_NUMBERS,
               QCoreApplication::translate("CMainFrame", "粘贴或手动输入"),
               QCoreApplication::translate("CMainFrame", "手工录入"));

    QMenu* settings = menu_->addMenu(QCoreApplication::translate("CMainFrame", "系统设置"));
    addCommand(settings, ID_DETECT_PORTS, QCoreApplication::translate("CMainFrame", "检测端口"),
               QCoreApplication::translate("CMainFrame", "检测端口号"));
    addCommand(settings, ID_NUMBER_RULES, QCoreApplication::translate("CMainFrame", "号码规则"),
               QCoreApplication::translate("CMainFrame", "号码规则"));
    addCommand(settings, ID_SEND_SETTINGS, QCoreApplication::translate("CMainFrame", "发送设置"),
               QCoreApplication::translate("CMainFrame", "短信编码与有效期"));
    addCommand(settings, ID_SYSTEM_SETTINGS, QCoreApplication::translate("CMainFrame", "系统参数"),
               QCoreApplication::translate("CMainFrame", "上传、网页、重发与HTTP接口的设置"));

    QMenu* about = menu_->addMenu(QCoreApplication::translate("CMainFrame", "Ostrel短信网"));
    addCommand(about, ID_APP_ABOUT, QCoreApplication::translate("CMainFrame", "关于我们"),
               QCoreApplication::translate(
                   "CMainFrame", "Display program information, version number and copyright"));

    // Ctrl+N and Ctrl+O: the framework's accelerators, served by the application.
    addCommand(nullptr, ID_FILE_NEW, QString(), QString())->setShortcut(QKeySequence::New);
    addCommand(nullptr, ID_FILE_OPEN, QString(), QString())->setShortcut(QKeySequence::Open);

    if (CThemed::IsThemeActive())
        menu_->SetBackgroundColor(theme_.crMenuBack);
    setMenuBar(menu_);
}

QAction* CMainFrame::addCommand(QMenu* menu, int id, const QString& text, const QString& prompt) {
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setStatusTip(prompt);
    // Like any command without a handler, it stays disabled until one is set.
    action->setEnabled(handlers_.contains(id));
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    if (menu)
        menu->addAction(action);
    else
        addAction(action);
    actions_[id] = action;
    return action;
}

void CMainFrame::setCommandHandler(int id, std::function<void()> handler) {
    const bool served = static_cast<bool>(handler);
    if (served)
        handlers_[id] = std::move(handler);
    else
        handlers_.erase(id);
    if (QAction* action = commandAction(id))
        action->setEnabled(served);
}

bool CMainFrame::runCommand(int id) {
    const auto it = handlers_.find(id);
    if (it == handlers_.end())
        return false;
    // A copy: the handler may replace itself.
    const std::function<void()> handler = it->second;
    handler();
    return true;
}

QAction* CMainFrame::commandAction(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::openSettingPage(const char* settingName, const char* fallback) {
    const QString address = settingValue(settingName, fallback);
    if (address.isEmpty())
        return; // the operator switched the command off
    if (openLocalConsole())
        return;
    const QUrl url(address);
    // Only web pages: the setting must not open local files or programs.
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        Common::logMessage(std::string("setting ") + settingName + " holds no web page to open",
                           Common::LogLevelWarning);
        return;
    }
    if (!QDesktopServices::openUrl(url))
        Common::logMessage("cannot open " + url.toString().toStdString(), Common::LogLevelWarning);
}

bool CMainFrame::openLocalConsole() {
    const auto console = Api::localConsoleUrl(settingValue("HttpListen", "").toStdString(),
                                              !settingValue("HttpsCertFile", "").isEmpty());
    return console && QDesktopServices::openUrl(QUrl(QString::fromStdString(*console)));
}

PageControllerBar* CMainFrame::navigationTree() const {
    return leftBar_->navigationTree();
}

SheetPageManager* CMainFrame::pageManager() const {
    return rightView_->pageManager();
}

void CMainFrame::beginClosing() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->closing = true;
    }
    gate_->handled.notify_all();
}

bool CMainFrame::isClosing() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->closing;
}

void CMainFrame::postMessage(Engine::EngineMessage message) {
    QCoreApplication::postEvent(this, new MessageEvent(std::move(message)));
}

void CMainFrame::sendMessage(Engine::EngineMessage message) {
    if (QThread::currentThread() == thread()) {
        handleEngineMessage(message);
        return;
    }
    const std::shared_ptr<SendGate> gate = gate_;
    const auto ticket = std::make_shared<SendTicket>();
    {
        std::lock_guard lock(gate->mutex);
        if (gate->closing) {
            // The GUI thread may be stopping this very worker: waiting would
            // never end.
            Common::logMessage(std::string("main window closing, dropped ") +
                                   Engine::messageName(message.id),
                               Common::LogLevelInfo);
            return;
        }
    }
    QCoreApplication::postEvent(this, new MessageEvent(std::move(message), gate, ticket));
    std::unique_lock lock(gate->mutex);
    gate->handled.wait(lock, [&] { return ticket->done || gate->closing; });
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == MessageEvent::eventType()) {
        handleEngineMessage(static_cast<MessageEvent*>(event)->message);
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::handleEngineMessage(Engine::EngineMessage& message) {
    Engine::followPortState(message);
    // Other desks see the states of the ports this program drives.
    if (deskLink_ && message.entry) {
        if (message.id == Engine::WM_PORT_STATE)
            deskLink_->noteLocalState(message.entry->portNumber, static_cast<int>(message.wParam),
                                      message.reason);
        else if (message.id == Engine::WM_PORT_BOUND)
            deskLink_->noteLocalState(message.entry->portNumber,
                                      static_cast<int>(Engine::PortState::Stopped), {});
    }
    const Engine::MessageTraits* traits = Engine::messageTraits(message.id);
    if (message.id == Engine::WM_PORT_STATE && portRows_ && message.entry) {
        // The row shows the state with the link's reason for any trouble.
        portRows_->showPortState(message.entry, static_cast<int>(message.wParam), message.reason);
    } else if (traits && portRows_ && message.entry) {
        if (traits->portRow == Engine::PortRowAction::Add)
            portRows_->addPortRow(message.entry);
        else if (traits->portRow == Engine::PortRowAction::Refresh)
            portRows_->refreshPortRow(message.entry);
    }
    // Lists follow sends and failures, at most once a second.
    if ((message.id == Engine::WM_SMS_SENT || message.id == Engine::WM_SMS_FAILED ||
         message.id == Engine::WM_DELIVERY_CHANGED) &&
        refresher_)
        refresher_->refreshSoon();
    // Each record goes to the live page of its type, with the port it came by.
    const int port = message.entry ? message.entry->portNumber : 0;
    if (const DataMag::SmsInfoData* sms = message.sms(); sms && liveSending_)
        liveSending_->addLiveEntry(*sms, port);
    else if (const DataMag::SmsStatus* status = message.status(); status && liveStatuses_) {
        if (!deskLink_ || deskLink_->takeLocal(*status))
            liveStatuses_->addLiveEntry(*status, port);
    } else if (const DataMag::ReplyMessage* reply = message.reply(); reply && liveReplies_) {
        if (!deskLink_ || deskLink_->takeLocal(*reply))
            liveReplies_->addLiveEntry(*reply, port);
    }
    // The record goes with the message, whoever took it.
    message.record = std::monostate{};
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Whatever title is asked for, the window shows the fixed one.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != fixedTitle_)
        setWindowTitle(fixedTitle_);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    beginClosing();
    QMainWindow::closeEvent(event);
    event->accept();
}
