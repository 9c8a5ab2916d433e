#pragma once

#include "recstore/DataSerialize.h"

#include <string>

namespace DataMag {

// Store of table SystemSetting, named text settings.
class SystemSettingSerialize : public DataSerialize {
public:
    std::string getItemValue(const std::string& name);
    int setItemValue(const std::string& name, const std::string& value);
    int addItemValue(const std::string& name, const std::string& value);

protected:
    int itemExist(const std::string& name);
};

} // namespace DataMag
