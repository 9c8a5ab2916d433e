// guide-shots: takes the pictures of docs/user-guide.md. Started by
// make-shots.sh in a folder whose database has a port on a simulated modem;
// runs the real window offscreen, starts the port, lets it send and receive,
// and saves the pages and dialogs as PNG files in the folder given.
#include "COstrelCardSmsApp.h"
#include "engine/ComportManager.h"
#include "engine/PortEntry.h"
#include "ports/ComportConfigDlg.h"
#include "ports/TestComportMsgDlg.h"
#include "shell/CMainFrame.h"
#include "shell/PageControllerBar.h"
#include "shell/ShellCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeWidgetItem>
#include <cstdio>

namespace {

void waitMs(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

bool save(QWidget& widget, const QString& folder, const char* name) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "guide-shots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Presses the refresh button of the page on show.
void refresh(QWidget& frame) {
    for (QPushButton* button : frame.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() == QStringLiteral("刷新数据"))
            button->click();
    }
    waitMs(500);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: guide-shots OUTPUT-FOLDER (run in the working folder)\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    COstrelCardSmsApp program;
    if (!program.initInstance())
        return 1;
    CMainFrame& frame = *program.mainFrame();
    frame.showNormal();
    frame.resize(1100, 760);
    waitMs(1500);
    auto select = [&frame](int id) {
        frame.navigationTree()->setCurrentItem(frame.navigationTree()->entryForPage(id));
        waitMs(500);
    };

    bool ok = true;
    select(PAGE_PRESTORE);
    if (auto* message = frame.findChild<QPlainTextEdit*>(QStringLiteral("message")))
        message->setPlainText(QStringLiteral("你好，明天上午十点开会"));
    waitMs(300);
    ok &= save(frame, folder, "prestore");
    select(PAGE_PORTS);
    ok &= save(frame, folder, "ports-stopped");

    const auto entries = Engine::ComportManager::getSingleton().entries();
    if (entries.empty()) {
        std::fprintf(stderr, "guide-shots: the database has no port\n");
        return 1;
    }
    {
        ComportConfigDlg dialog(entries.front(), &frame);
        dialog.show();
        waitMs(300);
        ok &= save(dialog, folder, "port-settings");
    }

    // The operator presses "start all" and the queue goes out.
    if (auto* startAll = frame.findChild<QPushButton*>(QStringLiteral("startAll"))) {
        startAll->click();
    } else {
        std::fprintf(stderr, "guide-shots: no button \"startAll\" on the port page\n");
        ok = false;
    }
    waitMs(12000);
    ok &= save(frame, folder, "ports-running");
    {
        TestComportMsgDlg dialog(entries.front(), &frame);
        dialog.show();
        waitMs(300);
        ok &= save(dialog, folder, "test-message");
    }
    select(PAGE_LIVE_SENDING);
    ok &= save(frame, folder, "live-sending");
    select(PAGE_SENT_QUEUE);
    ok &= save(frame, folder, "sent-queue");
    select(PAGE_LIVE_STATUS);
    ok &= save(frame, folder, "live-status");
    select(PAGE_LIVE_REPLIES);
    ok &= save(frame, folder, "live-replies");
    select(PAGE_STATUS);
    refresh(frame);
    ok &= save(frame, folder, "status-reports");
    select(PAGE_REPLIES);
    refresh(frame);
    ok &= save(frame, folder, "replies");

    frame.close();
    return program.exitInstance(ok ? 0 : 1);
}
