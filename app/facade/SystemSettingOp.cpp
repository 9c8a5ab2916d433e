#include "facade/SystemSettingOp.h"

#include "corekit/Utility.h"
#include "facade/ScopedStore.h"

SystemSettingOp::SystemSettingOp(const std::string& databasePath,
                                 const std::string& databasePassword)
    : databasePath_(databasePath), databasePassword_(databasePassword) {}

std::string SystemSettingOp::getItemValue(const std::string& name) {
    ScopedStore<DataMag::SystemSettingSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return {};
    return store->getItemValue(name);
}

std::optional<std::string> SystemSettingOp::findItemValue(const std::string& name) {
    ScopedStore<DataMag::SystemSettingSerialize> store(databasePath_, databasePassword_);
    std::string value;
    if (!store || store->findItemValue(name, value) != 1)
        return std::nullopt;
    return value;
}

void SystemSettingOp::setItemValue(const std::string& name, const std::string& value) {
    ScopedStore<DataMag::SystemSettingSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return;
    store->setItemValue(name, value);
}

void SystemSettingOp::getMobileHeaders(std::vector<std::string>& headers) {
    ScopedStore<DataMag::SystemSettingSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return;
    for (const char* carrier : {"ChinaMobile", "ChinaTelicom", "ChinaUnicom"}) {
        for (std::string& piece : Common::Utility::splite(store->getItemValue(carrier), ","))
            headers.push_back(std::move(piece));
    }
}
