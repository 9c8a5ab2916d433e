#pragma once

#include "corekit/Singleton.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Mp {
class MobileToken;
}
namespace Engine {
class MainWindowSink;
}

// Owner of the runtime that start-up builds: the singletons of the data layer,
// the facades, the port table and the mobile number recogniser.
class ApplicationCore : public Common::Singleton<ApplicationCore> {
public:
    ApplicationCore();
    ~ApplicationCore() override;

    // Builds the runtime in its fixed order. databaseFile is the file name in
    // the working directory (or an absolute path).
    void initialize(const std::string& databaseFile = "OstrelData.db");

    // Waits at least milliseconds while dispatching the calling thread's
    // messages. Always true.
    static bool waitPumping(unsigned milliseconds);

    Mp::MobileToken* getMobileToken() const { return mobileToken_.get(); }
    // Reads the carrier prefixes again, after they were edited: the recogniser
    // keeps its address, so everyone holding it reads the new prefixes at once.
    // GUI thread only, while no import runs (the dialogs that use it are modal).
    void reloadMobileToken();
    std::atomic_flag& portDetecting() { return portDetecting_; }
    bool isPortDetecting() const { return portDetecting_.test(); }
    // The receiver of the engine's messages: the main window, or the runner.
    Engine::MainWindowSink* getMainFrame() const { return mainFrame_; }
    void setMainFrame(Engine::MainWindowSink* frame) { mainFrame_ = frame; }
    // True when initialize could open (or create) the database.
    bool databaseAvailable() const { return databaseAvailable_; }
    // Why it could not, for the user.
    const std::string& databaseError() const { return databaseError_; }

private:
    struct Runtime;
    void openDatabase();
    static std::vector<std::string> readPrefixes();

    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<Mp::MobileToken> mobileToken_;
    std::atomic_flag portDetecting_;
    Engine::MainWindowSink* mainFrame_ = nullptr;
    bool databaseAvailable_ = false;
    std::string databaseError_;
};
