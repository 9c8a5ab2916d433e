#pragma once

#include "corekit/Singleton.h"

#include <string>

// The program's environment: where the database is and who queues messages.
class GlobalEvn : public Common::Singleton<GlobalEvn> {
public:
    static constexpr const char* kDatabaseFileName = "OstrelData.db";

    GlobalEvn();

    // Reads the current directory and sets the database path and password.
    void configure(const std::string& password, const std::string& fileName);

    const std::string& getWorkDirectory() const { return workDirectory_; }
    const std::string& getDatabasePath() const { return databasePath_; }
    // The database path, or the server URI with its password masked: what
    // messages and the window show.
    std::string shownDatabaseName() const;
    const std::string& getDatabasePassword() const { return databasePassword_; }
    const std::string& getUserId() const { return userId_; }
    // This host's name among the hosts sharing a server database (default:
    // the machine's host name); it chooses the ports the engine runs there.
    const std::string& hostName() const { return hostName_; }
    void setHostName(const std::string& name) { hostName_ = name; }

private:
    std::string hostName_;
    std::string workDirectory_;
    std::string databasePath_;
    std::string databasePassword_;
    std::string userId_;
};
