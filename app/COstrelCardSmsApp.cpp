#include "COstrelCardSmsApp.h"

#include "ApplicationCore.h"
#include "engine/ComportManager.h"
#include "numbers/NumberCommands.h"
#include "ports/ComportManangerPage.h"
#include "ports/DoCheckComportDlg.h"
#include "shell/CAboutDlg.h"
#include "shell/CMainFrame.h"
#include "shell/SheetPageManager.h"
#include "shell/ShellCommands.h"

#include <QMessageBox>
#include <QObject>
#include <cstdio>

namespace {
// The title the document asks for; the frame shows its fixed title instead.
constexpr const char* kDocumentTitle = "Ostrel短信网";
} // namespace

COstrelCardSmsApp::COstrelCardSmsApp() = default;

COstrelCardSmsApp::~COstrelCardSmsApp() {
    exitInstance();
}

void COstrelCardSmsApp::initResources() {
    Q_INIT_RESOURCE(OstrelCardSms);
}

bool COstrelCardSmsApp::initInstance(const std::string& databaseFile) {
    initResources();
    core_ = std::make_unique<ApplicationCore>();
    core_->initialize(databaseFile);
    if (!core_->databaseAvailable()) {
        // Running on would lose every message and reply: say why and stop.
        const QString reason = QString::fromStdString(core_->databaseError());
        std::fprintf(stderr, "OstrelCardSms: %s\n", core_->databaseError().c_str());
        QMessageBox::critical(nullptr, QObject::tr("OstrelCardSms"),
                              QObject::tr("The database cannot be used:\n%1").arg(reason));
        return false;
    }

    frame_ = std::make_unique<CMainFrame>();
    frame_->setCommandHandler(ID_APP_ABOUT, [this] { onAppAbout(); });
    frame_->setCommandHandler(ID_FILE_NEW, [this] { onFileNew(); });
    frame_->setCommandHandler(ID_FILE_OPEN, [this] { onFileOpen(); });
    // The dialogs behind the import, prefix and detection commands.
    NumberCommands::install(*frame_);
    frame_->setCommandHandler(ID_DETECT_PORTS, [this] {
        DoCheckComportDlg dialog(frame_.get());
        // The port list follows each run at once.
        auto* ports =
            dynamic_cast<ComportManangerPage*>(frame_->pageManager()->getPage(PAGE_PORTS));
        if (ports)
            QObject::connect(&dialog, &DoCheckComportDlg::detectionFinished, ports,
                             &ComportManangerPage::applyDetectedPorts);
        dialog.exec();
    });
    onFileNew();
    frame_->show();
    return true;
}

int COstrelCardSmsApp::exitInstance(int exitCode) {
    if (frame_) {
        frame_->beginClosing();
        stopPortWorkers();
        frame_.reset();
    }
    core_.reset();
    return exitCode;
}

void COstrelCardSmsApp::stopPortWorkers() {
    // The one place the port workers are stopped and joined, while the window
    // they post to still exists; the frame no longer waits for them.
    if (Engine::ComportManager* ports = Engine::ComportManager::getSingletonPtr())
        ports->stopAll();
}

void COstrelCardSmsApp::onAppAbout() {
    CAboutDlg dialog(frame_.get());
    dialog.exec();
}

void COstrelCardSmsApp::onFileNew() {
    if (frame_)
        frame_->setWindowTitle(QString::fromUtf8(kDocumentTitle));
}

void COstrelCardSmsApp::onFileOpen() {
    onFileNew();
}
