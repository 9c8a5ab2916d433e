#pragma once

#include "GlobalEvn.h"
#include "RecordingSink.h"
#include "corekit/Log.h"
#include "engine/ComportManager.h"
#include "engine/LinkTimings.h"
#include "engine/PortEntry.h"
#include "engine/PortLoader.h"
#include "facade/ComportOp.h"
#include "facade/PrestoreDataOp.h"
#include "facade/ReplyMessageOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SmsStatusOp.h"
#include "facade/SystemSettingOp.h"
#include "modemsim/ModemSimulator.h"
#include "recstore/DataManager.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// A fresh database in a temporary folder with the runtime that start-up
// builds (environment, log, store factory, facades, port table), simulated
// modems as ports, and a sink in place of the main window.
class EngineFixture : public ::testing::Test {
protected:
    struct Row {
        int id = 0;
        std::string mobile;
        std::string message;
        int dataType = 0;
        int comPort = 0;
        int sendCount = 0;
    };

    void SetUp() override {
        // The reply server is on loopback; a proxy from the environment must not be used.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ostrel-engine-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = databaseName();
        DataMag::ensureDatabase(path_);
        env_ = std::make_unique<GlobalEvn>();
        env_->configure("", path_);
        log_ = std::make_unique<Common::Log>(true, (dir_ / "engine.log").string());
        dataManager_ = std::make_unique<DataMag::DataManager>();
        queue_ = std::make_unique<SmsDataInfoOp>(path_, "");
        replies_ = std::make_unique<ReplyMessageOp>(path_, "");
        status_ = std::make_unique<SmsStatusOp>(path_, "");
        prestore_ = std::make_unique<PrestoreDataOp>(path_, "");
        settings_ = std::make_unique<SystemSettingOp>(path_, "");
        ports_ = std::make_unique<ComportOp>(path_, "");
        manager_ = std::make_unique<Engine::ComportManager>();

        timings_.commandMs = 3000;
        timings_.listingMs = 3000;
        timings_.promptMs = 3000;
        timings_.submitMs = 3000;
        timings_.deleteMs = 3000;
        timings_.idleMs = 200;
    }

    void TearDown() override {
        manager_.reset(); // stops and joins the workers before anything they use goes
        simulators_.clear();
        ports_.reset();
        settings_.reset();
        prestore_.reset();
        status_.reset();
        replies_.reset();
        queue_.reset();
        dataManager_.reset();
        log_.reset();
        env_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A ComPort row for port, served by a new simulated modem.
    ModemSim::ModemSimulator& addSimulatedPort(int port, int speed = 3600000,
                                               const std::string& mobileNo = "",
                                               const std::string& userId = "") {
        auto simulator = std::make_unique<ModemSim::ModemSimulator>();
        addPortRow(port, speed, mobileNo, userId);
        settings_->setItemValue("Comport" + std::to_string(port) + "Device",
                                simulator->devicePath());
        auto& kept = *simulator;
        simulators_[port] = std::move(simulator);
        return kept;
    }

    // The same, with the device reached through a link that a replugged modem
    // takes over.
    ModemSim::ModemSimulator& addLinkedSimulatedPort(int port, int speed, const std::string& link) {
        auto simulator = std::make_unique<ModemSim::ModemSimulator>(link);
        addPortRow(port, speed);
        settings_->setItemValue("Comport" + std::to_string(port) + "Device", link);
        auto& kept = *simulator;
        simulators_[port] = std::move(simulator);
        return kept;
    }

    void addPortRow(int port, int speed, const std::string& mobileNo = "",
                    const std::string& userId = "", const std::string& band = "115200") {
        DataMag::ComPortData row;
        row.Index = port;
        ASSERT_EQ(ports_->saveComport(row), 1);
        ports_->updateComport(port, speed, mobileNo, userId, band);
    }

    ModemSim::ModemSimulator& simulator(int port) { return *simulators_.at(port); }

    // Loads the ports and starts their workers; returns when every entry is bound.
    void startWorkers() {
        const int started = Engine::loadAndStartPorts(&sink_, timings_);
        ASSERT_TRUE(
            sink_.waitForCount(Engine::WM_PORT_BOUND, static_cast<std::size_t>(started), 30s));
    }

    Engine::PortEntry& entry(int port) {
        Engine::PortEntry* found = manager_->findPortEntry(port);
        if (!found)
            throw std::runtime_error("no entry for port " + std::to_string(port));
        return *found;
    }

    void run(int port) { ASSERT_TRUE(Engine::ComportManager::requestRun(entry(port), true)); }
    void stop(int port) { ASSERT_TRUE(Engine::ComportManager::requestRun(entry(port), false)); }

    // Waits for the n-th WM_PORT_STATE of the port.
    bool waitForStates(int port, std::size_t n, std::chrono::milliseconds timeout = 30s) {
        return sink_.waitForCount(Engine::WM_PORT_STATE, n, timeout, &entry(port));
    }

    // The link records a result after posting it and stores incoming records
    // inside a wait; once it has sent its next command all that is done.
    void settle(int port) {
        auto& modem = simulator(port);
        ASSERT_TRUE(modem.waitForCommands(modem.commands().size() + 1, 30s));
    }

    // Queues one waiting message per number; port 0 lets any port send it.
    void queueMessages(const std::vector<std::string>& numbers, const std::string& text,
                       int port = 0) {
        ASSERT_EQ(queue_->addComportSmsDatas(numbers, text, port), 1);
    }

    static std::vector<std::string> numbers(int count, long long first) {
        std::vector<std::string> all;
        for (int i = 0; i < count; ++i)
            all.push_back(std::to_string(first + i));
        return all;
    }

    std::vector<Row> queueRows(const std::string& where = "1=1") const {
        std::vector<Row> rows;
        query("SELECT ID, Mobile, Message, DataType, ComPort, SendCount FROM SmsQueueData WHERE " +
                  where + " ORDER BY ID",
              [&](sqlite3_stmt* st) {
                  Row row;
                  row.id = sqlite3_column_int(st, 0);
                  row.mobile = text(st, 1);
                  row.message = text(st, 2);
                  row.dataType = sqlite3_column_int(st, 3);
                  row.comPort = sqlite3_column_int(st, 4);
                  row.sendCount = sqlite3_column_int(st, 5);
                  rows.push_back(row);
              });
        return rows;
    }

    // Every row of a query as texts.
    std::vector<std::vector<std::string>> table(const std::string& sql) const {
        std::vector<std::vector<std::string>> rows;
        query(sql, [&](sqlite3_stmt* st) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row.push_back(text(st, i));
            rows.push_back(row);
        });
        return rows;
    }

    // Runs SQL on a connection of its own.
    void exec(const std::string& sql) const {
        query(sql, [](sqlite3_stmt*) {});
    }

    std::string logText() const {
        std::ifstream in(dir_ / "engine.log");
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // The database of the test, created in SetUp: a file in dir() unless a
    // fixture names another (a server URI).
    virtual std::string databaseName() { return (dir_ / "OstrelData.db").string(); }

    const std::filesystem::path& dir() const { return dir_; }
    const std::string& databasePath() const { return path_; }

    RecordingSink sink_;
    Engine::LinkTimings timings_;
    std::unique_ptr<SystemSettingOp> settings_;
    std::unique_ptr<Engine::ComportManager> manager_;

private:
    static std::string text(sqlite3_stmt* st, int column) {
        const unsigned char* value = sqlite3_column_text(st, column);
        return value ? reinterpret_cast<const char*>(value) : "";
    }

    template <typename OnRow> void query(const std::string& sql, OnRow onRow) const {
        sqlite3* db = nullptr;
        const int opened = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, &sqlite3_close);
        if (opened != SQLITE_OK)
            throw std::runtime_error("cannot open test database");
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw,
                                                                             &sqlite3_finalize);
        int step = 0;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW)
            onRow(raw);
        if (step != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
    }

    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<GlobalEvn> env_;
    std::unique_ptr<Common::Log> log_;
    std::unique_ptr<DataMag::DataManager> dataManager_;
    std::unique_ptr<SmsDataInfoOp> queue_;
    std::unique_ptr<ReplyMessageOp> replies_;
    std::unique_ptr<SmsStatusOp> status_;
    std::unique_ptr<PrestoreDataOp> prestore_;
    std::unique_ptr<ComportOp> ports_;
    std::map<int, std::unique_ptr<ModemSim::ModemSimulator>> simulators_;
};
