#include "facade/StatisticsOp.h"

#include "corekit/Utility.h"
#include "facade/SystemSettingOp.h"

StatisticsOp::StatisticsOp(std::string databasePath) : databasePath_(std::move(databasePath)) {}

DataMag::MessageStatistics StatisticsOp::load(std::optional<Common::DateTime> from,
                                              std::optional<Common::DateTime> until) const {
    std::vector<DataMag::CarrierPrefixes> carriers{{"移动", {}}, {"联通", {}}, {"电信", {}}};
    const char* settings[] = {"ChinaMobile", "ChinaUnicom", "ChinaTelicom"};
    if (SystemSettingOp* store = SystemSettingOp::getSingletonPtr()) {
        for (std::size_t i = 0; i < carriers.size(); ++i) {
            for (std::string& prefix :
                 Common::Utility::splite(store->getItemValue(settings[i]), ",")) {
                const auto first = prefix.find_first_not_of(" \t");
                const auto last = prefix.find_last_not_of(" \t");
                if (first != std::string::npos)
                    carriers[i].prefixes.push_back(prefix.substr(first, last - first + 1));
            }
        }
    }
    return DataMag::computeStatistics(databasePath_, carriers, from, until);
}
