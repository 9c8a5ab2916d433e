#pragma once

#include "GlobalEvn.h"

#include <QObject>
#include <memory>
#include <string>

class ApplicationCore;
class CMainFrame;

// The program: builds the runtime, then the main window; at exit stops the
// port workers before the window and the runtime go.
class COstrelCardSmsApp : public QObject {
    Q_OBJECT
public:
    COstrelCardSmsApp();
    ~COstrelCardSmsApp() override;

    // Makes the program's compiled-in resources (theme, icons) available.
    static void initResources();

    // Start-up: ApplicationCore::initialize, then the main window. False ends
    // the program.
    bool initInstance(const std::string& databaseFile = GlobalEvn::kDatabaseFileName);
    // Exit: stops and joins the port workers, closes the window, releases the
    // runtime. Returns exitCode.
    int exitInstance(int exitCode = 0);

    CMainFrame* mainFrame() const { return frame_.get(); }
    ApplicationCore* core() const { return core_.get(); }

    void onAppAbout();
    // New and Open: the document holds nothing, so only its title is set again.
    void onFileNew();
    void onFileOpen();

private:
    void stopPortWorkers();

    std::unique_ptr<ApplicationCore> core_;
    std::unique_ptr<CMainFrame> frame_;
};
