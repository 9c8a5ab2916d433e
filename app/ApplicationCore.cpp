#include "ApplicationCore.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "mobparse/MobileToken.h"
#include "recstore/CADOException.h"
#include "recstore/DataManager.h"

#include <chrono>
#include <thread>

// Everything initialize creates, released in reverse order of creation.
struct ApplicationCore::Runtime {
    std::unique_ptr<GlobalEvn> globalEvn;
    std::unique_ptr<Common::Log> log;
    std::unique_ptr<DataMag::DataManager> dataManager;
};

ApplicationCore::ApplicationCore() = default;

ApplicationCore::~ApplicationCore() {
    mobileToken_.reset();
    runtime_.reset();
}

void ApplicationCore::initialize(const std::string& databaseFile) {
    runtime_ = std::make_unique<Runtime>();
    Runtime& rt = *runtime_;

    rt.globalEvn = std::make_unique<GlobalEvn>();
    rt.globalEvn->configure("", databaseFile);
    rt.log = std::make_unique<Common::Log>(true);
    rt.dataManager = std::make_unique<DataMag::DataManager>();
    openDatabase();

    std::vector<std::string> prefixes;
    mobileToken_ = std::make_unique<Mp::MobileToken>(prefixes);
}

void ApplicationCore::openDatabase() {
    const std::string& path = GlobalEvn::getSingleton().getDatabasePath();
    try {
        DataMag::ensureDatabase(path);
        databaseAvailable_ = true;
    } catch (const DataMag::CADOException& e) {
        // The program still starts; every database operation then fails in its own way.
        Common::logMessage("database " + path + " cannot be opened: " + e.getDescription(),
                           Common::LogLevelError);
        databaseAvailable_ = false;
    }
}

bool ApplicationCore::waitPumping(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
}
