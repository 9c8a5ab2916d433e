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

// The two engines a store runs on.
enum class Engine { Sqlite, Postgres };
std::string engineName(const ::testing::TestParamInfo<Engine>& info);

// The URI of the tests' PostgreSQL server: OSTREL_TEST_PG_URI, else the one
// tools/pg-test-cluster wrote for ctest. Throws, failing the test, when
// there is none.
std::string testServerUri();

// A schema of its own on the test server, dropped afterwards; uri() reaches
// it (its search path is the schema), so each test starts with no tables.
class ServerSchema {
public:
    ServerSchema();
    ~ServerSchema();
    ServerSchema(const ServerSchema&) = delete;
    ServerSchema& operator=(const ServerSchema&) = delete;
    const std::string& uri() const { return uri_; }
    // The application name the connections of a schema's URI show the server.
    static std::string applicationName(const std::string& uri);

private:
    std::string name_;
    std::string uri_;
};

// A fresh database built by ensureDatabase (a file in a unique temp folder,
// or a schema of its own on the test server), and the store factory, as
// start-up sets them up.
class TempDatabase : public ::testing::Test {
protected:
    explicit TempDatabase(Engine engine = Engine::Sqlite);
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
    std::unique_ptr<ServerSchema> schema_;
    DataMag::DataManager manager_;
    std::string path_;
};

// A fixture whose tests run once on each engine (ON_EACH_ENGINE(Fixture)).
class EngineDatabase : public TempDatabase, public ::testing::WithParamInterface<Engine> {
protected:
    EngineDatabase() : TempDatabase(GetParam()) {}
};

#define ON_EACH_ENGINE(fixture)                                                                    \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Engines, fixture,                                                                          \
        ::testing::Values(RecstoreTest::Engine::Sqlite, RecstoreTest::Engine::Postgres),           \
        RecstoreTest::engineName)

} // namespace RecstoreTest
