#include "TempDatabase.h"

#include "recstore/CADODatabase.h"
#include "recstore/ConnectionPool.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace RecstoreTest {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "recstore-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

std::string testServerUri() {
    if (const char* uri = std::getenv("OSTREL_TEST_PG_URI"); uri != nullptr && *uri != '\0')
        return uri;
    const std::string file = std::string(OSTREL_TEST_PG_DIR) + "/uri";
    std::ifstream in(file);
    std::string uri;
    if (!std::getline(in, uri) || uri.empty())
        throw std::runtime_error("no test PostgreSQL server: " + file +
                                 " is missing (ctest starts one with the test pg_cluster_start; "
                                 "by hand: tools/pg-test-cluster start " OSTREL_TEST_PG_DIR
                                 ", or set OSTREL_TEST_PG_URI)");
    return uri;
}

namespace {

std::string withSearchPath(const std::string& uri, const std::string& schema) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
           schema + "&application_name=ostrel-test-" + schema;
}

void runOnServer(const std::string& uri, const std::string& sql) {
    DataMag::CADODatabase db;
    db.open(DataMag::buildConnectionString(uri, ""));
    db.execute(sql);
}

} // namespace

ServerSchema::ServerSchema() {
    static std::atomic<int> counter{0};
    name_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    const std::string base = testServerUri();
    // Quoted as written; the name is lower case, so it also matches unquoted.
    runOnServer(base, "CREATE SCHEMA " + name_);
    uri_ = withSearchPath(base, name_);
}

std::string ServerSchema::applicationName(const std::string& uri) {
    const std::string key = "application_name=";
    const std::size_t at = uri.find(key);
    return at == std::string::npos ? std::string() : uri.substr(at + key.size());
}

ServerSchema::~ServerSchema() {
    try {
        runOnServer(testServerUri(), "DROP SCHEMA " + name_ + " CASCADE");
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cannot drop the test schema " << name_ << ": " << e.what();
    }
}

TempDatabase::TempDatabase(Engine engine) {
    if (engine == Engine::Postgres) {
        schema_ = std::make_unique<ServerSchema>();
        path_ = schema_->uri();
    } else {
        path_ = (folder_.path() / "OstrelData.db").string();
    }
    DataMag::ensureDatabase(path_);
}

TempDatabase::~TempDatabase() {
    DataMag::ConnectionPool::closeThreadConnections();
}

void TempDatabase::exec(const std::string& sql) {
    DataMag::CADODatabase db;
    db.open(DataMag::buildConnectionString(path_, ""));
    db.execute(sql);
}

} // namespace RecstoreTest
