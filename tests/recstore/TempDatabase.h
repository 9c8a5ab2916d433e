#pragma once

#include "recstore/DataManager.h"
#include "recstore/DataSerialize.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace RecstoreTest {

// A folder of its own under the system temp folder, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct StoreReleaser {
    void operator()(DataMag::DataSerialize* store) const {
        DataMag::DataManager::getSingleton().releaseDataSerialize(store);
    }
};
template <typename Store> using StorePtr = std::unique_ptr<Store, StoreReleaser>;

// A fresh database built by ensureDatabase in a unique temp folder, and the
// store factory, as start-up sets them up.
class TempDatabase : public ::testing::Test {
protected:
    TempDatabase();
    // Closes this thread's pooled connections before the folder goes.
    ~TempDatabase() override;

    // A store of the code's class, connected to the database.
    template <typename Store> StorePtr<Store> open(int code) {
        StorePtr<Store> store(unconnected<Store>(code));
        EXPECT_EQ(1, store->initialize(path_, ""));
        return store;
    }
    template <typename Store> StorePtr<Store> unconnected(int code) {
        auto* store = dynamic_cast<Store*>(manager_.createDataSerialize(code));
        EXPECT_NE(nullptr, store);
        return StorePtr<Store>(store);
    }
    // Runs a statement on a connection of its own (test set-up only).
    void exec(const std::string& sql);
    const std::string& path() const { return path_; }

private:
    TempFolder folder_;
    DataMag::DataManager manager_;
    std::string path_;
};

} // namespace RecstoreTest
