#pragma once

#include "GlobalEvn.h"
#include "facade/PrestoreDataOp.h"
#include "facade/ReplyMessageOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SmsStatusOp.h"
#include "facade/SystemSettingOp.h"
#include "recstore/DataManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

// A fresh database file in its own temporary folder, with the store factory,
// the environment and the facades the numbers and the pages use. Removed
// with the folder when the object goes.
class TestDatabase {
public:
    explicit TestDatabase(const std::string& tag = "ostrel-numbers") {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        path_ = (dir_ / "OstrelData.db").string();
        DataMag::ensureDatabase(path_);
        env_ = std::make_unique<GlobalEvn>();
        env_->configure("", path_);
        manager_ = std::make_unique<DataMag::DataManager>();
        queue_ = std::make_unique<SmsDataInfoOp>(path_, "");
        replies_ = std::make_unique<ReplyMessageOp>(path_, "");
        statuses_ = std::make_unique<SmsStatusOp>(path_, "");
        prestore_ = std::make_unique<PrestoreDataOp>(path_, "");
        settings_ = std::make_unique<SystemSettingOp>(path_, "");
    }
    ~TestDatabase() {
        settings_.reset();
        prestore_.reset();
        statuses_.reset();
        replies_.reset();
        queue_.reset();
        manager_.reset();
        env_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    const std::string& path() const { return path_; }

    // Writes bytes to a file in the folder and returns its path.
    std::string writeFile(const std::string& name, const std::string& bytes) const {
        const auto file = dir_ / name;
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        return file.string();
    }

private:
    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<GlobalEvn> env_;
    std::unique_ptr<DataMag::DataManager> manager_;
    std::unique_ptr<SmsDataInfoOp> queue_;
    std::unique_ptr<ReplyMessageOp> replies_;
    std::unique_ptr<SmsStatusOp> statuses_;
    std::unique_ptr<PrestoreDataOp> prestore_;
    std::unique_ptr<SystemSettingOp> settings_;
};
