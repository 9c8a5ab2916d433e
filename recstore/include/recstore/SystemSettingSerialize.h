#pragma once

#include "recstore/DataSerialize.h"

#include <string>

namespace DataMag {

// Store of table SystemSetting, named text settings.
class SystemSettingSerialize : public DataSerialize {
public:
    std::string getItemValue(const std::string& name);
    // 1 and the value when the name has a row (its value may be empty); 0 when
    // it has none or the store is not connected.
    int findItemValue(const std::string& name, std::string& value);
    int setItemValue(const std::string& name, const std::string& value);
    int addItemValue(const std::string& name, const std::string& value);

protected:
    int itemExist(const std::string& name);
};

} // namespace DataMag
