#pragma once

#include "corekit/Singleton.h"
#include "recstore/Records.h"

#include <string>

// The configured ports: saving detected ports, configuration and counters.
class ComportOp : public Common::Singleton<ComportOp> {
public:
    ComportOp(const std::string& databasePath, const std::string& databasePassword);

    // Inserts a new port; for a port that has a row only its Band changes.
    // 1 when the port existed or was inserted, else 0.
    int saveComport(const DataMag::ComPortData& port);
    void removeComport(int port);
    void updateComport(int port, int speed, const std::string& mobileNo, const std::string& userId,
                       const std::string& band);
    void addSucessCount(int port);
    void addFailCount(int port);
    void clearSuccessCount(int port);
    void clearFailCount(int port);

private:
    const std::string databasePath_;
    const std::string databasePassword_;
};
