#pragma once

#include "engine/EngineMessage.h"
#include "shell/SheetPageTable.h"
#include "skinkit/UITHEME.h"

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>

class CEnToolBar;
class CMenuEx;
class CStatusBarACT;
class DeskLink;
class LeftWndBar;
class LiveEntryView;
class PortRowView;
class PageControllerBar;
class QSplitter;
class RightMainWindow;
class SheetPageManager;

// The main window: menu, toolbar, status bar, the navigation column and the
// page area. It is also the receiver of the engine's messages: they are
// queued onto the GUI thread and routed to the pages that show them.
class ListRefresher;

class CMainFrame : public QMainWindow, public Engine::MainWindowSink {
    Q_OBJECT
public:
    explicit CMainFrame(const SheetPageTable& pages = sheetPageTable(), QWidget* parent = nullptr);
    ~CMainFrame() override;

    // From any thread; the message (and its record) is handled and freed on
    // the GUI thread.
    void postMessage(Engine::EngineMessage message) override;
    // From any thread; returns once the message was handled. On the GUI
    // thread it is handled at once; once the window is closing it is dropped.
    void sendMessage(Engine::EngineMessage message) override;

    // Serves command id with handler from now on (replacing the frame's own).
    void setCommandHandler(int id, std::function<void()> handler);
    // Runs the handler of id; false when nothing serves it.
    bool runCommand(int id);
    // The menu, toolbar or accelerator action of id; null when there is none.
    QAction* commandAction(int id) const;

    // "Ostrel商务PelmoV1.0  服务热线：… 网址：…", the only title the window shows.
    const QString& fixedTitle() const { return fixedTitle_; }
    const UITHEME& theme() const { return theme_; }

    // Stops waiting senders and drops later sent messages; called when the
    // window starts closing, before the port workers are stopped.
    void beginClosing();
    bool isClosing() const;

    LeftWndBar* leftBar() const { return leftBar_; }
    RightMainWindow* rightView() const { return rightView_; }
    PageControllerBar* navigationTree() const;
    SheetPageManager* pageManager() const;
    // Reloads the shown list after a change to the tables.
    ListRefresher& listRefresher() const { return *refresher_; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct SendGate;
    class MessageEvent;

    void createToolBar();
    void createStatusBar();
    void createMenu();
    void createClient(const SheetPageTable& pages);
    QAction* addCommand(QMenu* menu, int id, const QString& text, const QString& prompt);
    // Opens the web page of the setting, or the web console of a daemon on
    // this machine when one answers at the setting HttpListen.
    void openSettingPage(const char* settingName, const char* fallback);
    void bindEngineViews();
    bool openLocalConsole();
    void handleEngineMessage(Engine::EngineMessage& message);

    UITHEME theme_;
    QString fixedTitle_;
    std::shared_ptr<SendGate> gate_;
    CEnToolBar* toolBar_ = nullptr;
    CStatusBarACT* statusBar_ = nullptr;
    CMenuEx* menu_ = nullptr;
    QSplitter* splitter_ = nullptr;
    LeftWndBar* leftBar_ = nullptr;
    RightMainWindow* rightView_ = nullptr;
    // The pages that take engine messages, found once the pages are made.
    PortRowView* portRows_ = nullptr;
    LiveEntryView* liveSending_ = nullptr;
    LiveEntryView* liveStatuses_ = nullptr;
    LiveEntryView* liveReplies_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, std::function<void()>> handlers_;
    std::unique_ptr<ListRefresher> refresher_;
    // Only on a database shared by several hosts.
    std::unique_ptr<DeskLink> deskLink_;
};
