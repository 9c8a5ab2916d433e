#pragma once

#include "GlobalEvn.h"
#include "facade/ComportOp.h"
#include "facade/PrestoreDataOp.h"
#include "facade/ReplyMessageOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SmsStatusOp.h"
#include "facade/SystemSettingOp.h"
#include "recstore/DataManager.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

// A fresh database file in its own temporary folder, the store factory and
// the six facades on it, as start-up builds them.
class FacadeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ostrel-facade-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "OstrelData.db").string();
        DataMag::ensureDatabase(path_);
        env_ = std::make_unique<GlobalEvn>();
        dataManager_ = std::make_unique<DataMag::DataManager>();
        queue_ = std::make_unique<SmsDataInfoOp>(path_, "");
        replies_ = std::make_unique<ReplyMessageOp>(path_, "");
        status_ = std::make_unique<SmsStatusOp>(path_, "");
        prestore_ = std::make_unique<PrestoreDataOp>(path_, "");
        settings_ = std::make_unique<SystemSettingOp>(path_, "");
        ports_ = std::make_unique<ComportOp>(path_, "");
    }

    void TearDown() override {
        ports_.reset();
        settings_.reset();
        prestore_.reset();
        status_.reset();
        replies_.reset();
        queue_.reset();
        dataManager_.reset();
        env_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Runs SQL on a connection of its own, closed before returning.
    void exec(const std::string& sql) const {
        sqlite3* db = nullptr;
        const int opened = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, &sqlite3_close);
        if (opened != SQLITE_OK)
            throw std::runtime_error("cannot open test database");
        sqlite3_busy_timeout(db, 10000);
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
    }

    // The rows of a query, each column as text ("" for NULL), read on a
    // connection of its own.
    std::vector<std::vector<std::string>> queryRows(const std::string& sql) const {
        sqlite3* db = nullptr;
        const int opened = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, &sqlite3_close);
        sqlite3_stmt* raw = nullptr;
        if (opened != SQLITE_OK ||
            sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot query the test database: " + sql);
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw,
                                                                             &sqlite3_finalize);
        std::vector<std::vector<std::string>> rows;
        while (sqlite3_step(raw) == SQLITE_ROW) {
            std::vector<std::string>& row = rows.emplace_back();
            for (int column = 0; column < sqlite3_column_count(raw); ++column) {
                const unsigned char* text = sqlite3_column_text(raw, column);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        return rows;
    }

    // Open descriptors of this process on the database file or its WAL files:
    // a store that was not handed back keeps its connection, and so its file.
    int openDescriptorsOnDatabase() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
            if (!ec && target.rfind(path_, 0) == 0)
                ++count;
        }
        return count;
    }

    std::vector<std::string> numbers(int count, long long first = 13800000000) const {
        std::vector<std::string> result;
        for (int i = 0; i < count; ++i)
            result.push_back(std::to_string(first + i));
        return result;
    }

    std::vector<DataMag::SmsInfoData> queueRows(const std::string& condition = "ID > 0") {
        std::vector<DataMag::SmsInfoData> all;
        for (int page = 0;; ++page) {
            std::vector<DataMag::SmsInfoData> rows;
            queue_->getSmsData(condition, page, rows);
            if (rows.empty())
                return all;
            all.insert(all.end(), rows.begin(), rows.end());
        }
    }

    std::vector<DataMag::PrestoreData> prestoreRows() {
        std::vector<DataMag::PrestoreData> all;
        for (int page = 0;; ++page) {
            std::vector<DataMag::PrestoreData> rows;
            prestore_->getPrestoreData("", page, rows);
            if (rows.empty())
                return all;
            all.insert(all.end(), rows.begin(), rows.end());
        }
    }

    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<GlobalEvn> env_;
    std::unique_ptr<DataMag::DataManager> dataManager_;
    std::unique_ptr<SmsDataInfoOp> queue_;
    std::unique_ptr<ReplyMessageOp> replies_;
    std::unique_ptr<SmsStatusOp> status_;
    std::unique_ptr<PrestoreDataOp> prestore_;
    std::unique_ptr<SystemSettingOp> settings_;
    std::unique_ptr<ComportOp> ports_;
};
