#pragma once

#include "corekit/Singleton.h"

#include <optional>
#include <string>
#include <vector>

// The named text settings.
class SystemSettingOp : public Common::Singleton<SystemSettingOp> {
public:
    SystemSettingOp(const std::string& databasePath, const std::string& databasePassword);

    // The value; empty when the name has no row or the store is unavailable.
    std::string getItemValue(const std::string& name);
    // The value when the name has a row, also an empty one; nullopt when it has
    // none or the store is unavailable.
    std::optional<std::string> findItemValue(const std::string& name);
    // The value as findItemValue gives it, read again at most once a second:
    // for the settings read at every message (send options, daily limits).
    // A change made through any SystemSettingOp of this process shows at
    // once, one made by another program within a second. Not for values the
    // program itself writes by other ways (reserved references).
    std::optional<std::string> findCachedItemValue(const std::string& name);
    // Updates the value, or inserts the name when it has no row.
    void setItemValue(const std::string& name, const std::string& value);
    // Appends the carrier prefixes of "ChinaMobile", "ChinaTelicom" and
    // "ChinaUnicom", each split at ",", in that order, untrimmed.
    void getMobileHeaders(std::vector<std::string>& headers);
    const std::string& databasePath() const { return databasePath_; }

private:
    const std::string databasePath_;
    const std::string databasePassword_;
};
