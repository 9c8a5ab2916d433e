#pragma once

#include "recstore/MessageStatistics.h"

#include <optional>
#include <string>

// The statistics of the messages in the database, with carriers from the
// number-prefix settings "ChinaMobile", "ChinaUnicom" and "ChinaTelicom".
class StatisticsOp {
public:
    explicit StatisticsOp(std::string databasePath);

    // Throws CADOException when the database cannot be read.
    DataMag::MessageStatistics load(std::optional<Common::DateTime> from = {},
                                    std::optional<Common::DateTime> until = {}) const;

private:
    std::string databasePath_;
};
