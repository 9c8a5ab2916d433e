#include "recstore/SystemSettingSerialize.h"

#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

namespace DataMag {

namespace {
constexpr const char* kFind = "SELECT ItemValue FROM SystemSetting WHERE ItemName = ?";
}

std::string SystemSettingSerialize::getItemValue(const std::string& name) {
    std::string value;
    findItemValue(name, value);
    return value;
}

int SystemSettingSerialize::findItemValue(const std::string& name, std::string& value) {
    if (!connected())
        return 0;
    CADORecordset rs(db());
    if (!rs.open(kFind, {name}) || rs.recordCount() == 0)
        return 0;
    rs.moveFirst();
    rs.getText("ItemValue", value);
    return 1;
}

int SystemSettingSerialize::setItemValue(const std::string& name, const std::string& value) {
    if (!connected())
        return 0;
    if (!itemExist(name))
        return addItemValue(name, value);
    db().execute("UPDATE SystemSetting SET ItemValue = ? WHERE ItemName = ?", {value, name});
    return 1;
}

int SystemSettingSerialize::addItemValue(const std::string& name, const std::string& value) {
    if (!connected())
        return 0;
    if (itemExist(name))
        return -1;
    db().execute("INSERT INTO SystemSetting (ItemName, ItemValue) VALUES (?, ?)", {name, value});
    return 1;
}

int SystemSettingSerialize::itemExist(const std::string& name) {
    if (!connected())
        return 0;
    CADORecordset rs(db());
    return rs.open(kFind, {name}) && rs.recordCount() > 0 ? 1 : 0;
}

} // namespace DataMag
