#include "TempDatabase.h"

#include "recstore/CADODatabase.h"
#include "recstore/ConnectionPool.h"

#include <cstdlib>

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

TempDatabase::TempDatabase() : path_((folder_.path() / "OstrelData.db").string()) {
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
