#include "GlobalEvn.h"

#include "recstore/SqlDialect.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

std::string machineName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

} // namespace

GlobalEvn::GlobalEvn() : hostName_(machineName()), userId_("Admin") {}

void GlobalEvn::configure(const std::string& password, const std::string& fileName) {
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    workDirectory_ = ec ? std::string(1, '.') : current.string();
    // An absolute file name or a server URI (--db) is taken as it is.
    if ((!fileName.empty() && fileName.front() == '/') ||
        DataMag::SqlDialect::isServerName(fileName)) {
        databasePath_ = fileName;
    } else {
        databasePath_ = workDirectory_;
        databasePath_.append("/").append(fileName);
    }
    databasePassword_ = password;
}

std::string GlobalEvn::shownDatabaseName() const {
    return DataMag::SqlDialect::maskPassword(databasePath_);
}
