#include "ApplicationCore.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "engine/ComportManager.h"
#include "engine/MessageQueue.h"
#include "facade/ComportOp.h"
#include "facade/PrestoreDataOp.h"
#include "facade/ReplyMessageOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SmsStatusOp.h"
#include "facade/SystemSettingOp.h"
#include "mobparse/MobileToken.h"
#include "recstore/CADOException.h"
#include "recstore/DataManager.h"

#include <chrono>

// Everything initialize creates, released in reverse order of creation.
struct ApplicationCore::Runtime {
    std::unique_ptr<GlobalEvn> globalEvn;
    std::unique_ptr<Common::Log> log;
    std::unique_ptr<DataMag::DataManager> dataManager;
    std::unique_ptr<SmsDataInfoOp> smsDataInfoOp;
    std::unique_ptr<ReplyMessageOp> replyMessageOp;
    std::unique_ptr<SmsStatusOp> smsStatusOp;
    std::unique_ptr<PrestoreDataOp> prestoreDataOp;
    std::unique_ptr<SystemSettingOp> systemSettingOp;
    std::unique_ptr<ComportOp> comportOp;
    // Destroyed first: stops and joins the port workers while the facades still exist.
    std::unique_ptr<Engine::ComportManager> comportManager;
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

    const std::string& path = rt.globalEvn->getDatabasePath();
    const std::string& password = rt.globalEvn->getDatabasePassword();
    rt.smsDataInfoOp = std::make_unique<SmsDataInfoOp>(path, password);
    rt.replyMessageOp = std::make_unique<ReplyMessageOp>(path, password);
    rt.smsStatusOp = std::make_unique<SmsStatusOp>(path, password);
    rt.prestoreDataOp = std::make_unique<PrestoreDataOp>(path, password);
    rt.systemSettingOp = std::make_unique<SystemSettingOp>(path, password);
    rt.comportOp = std::make_unique<ComportOp>(path, password);

    rt.comportManager = std::make_unique<Engine::ComportManager>();

    // Edited prefixes are read again through reloadMobileToken.
    mobileToken_ = std::make_unique<Mp::MobileToken>(readPrefixes());
}

std::vector<std::string> ApplicationCore::readPrefixes() {
    std::vector<std::string> prefixes;
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (settings == nullptr)
        return prefixes;
    try {
        settings->getMobileHeaders(prefixes);
    } catch (const DataMag::CADOException& e) {
        // Without a database there are no prefixes, so no text holds a number.
        Common::logMessage("carrier prefixes cannot be read: " + e.getDescription(),
                           Common::LogLevelError);
        prefixes.clear();
    }
    return prefixes;
}

void ApplicationCore::reloadMobileToken() {
    Mp::MobileToken fresh(readPrefixes());
    if (mobileToken_)
        *mobileToken_ = std::move(fresh);
    else
        mobileToken_ = std::make_unique<Mp::MobileToken>(std::move(fresh));
}

void ApplicationCore::openDatabase() {
    const std::string& path = GlobalEvn::getSingleton().getDatabasePath();
    try {
        DataMag::ensureDatabase(path);
        databaseAvailable_ = true;
    } catch (const DataMag::CADOException& e) {
        // The program still starts; every database operation then fails in its own way.
        Common::logMessage("database " + GlobalEvn::getSingleton().shownDatabaseName() +
                               " cannot be opened: " + e.getDescription(),
                           Common::LogLevelError);
        databaseAvailable_ = false;
        databaseError_ = e.getDescription();
    }
}

bool ApplicationCore::waitPumping(unsigned milliseconds) {
    // A timed wait on the thread's queue that dispatches whatever arrives.
    Engine::MessageQueue::current().pumpFor(std::chrono::milliseconds(milliseconds));
    return true;
}
