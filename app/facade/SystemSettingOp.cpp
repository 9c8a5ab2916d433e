#include "facade/SystemSettingOp.h"

#include "corekit/Utility.h"
#include "facade/ScopedStore.h"

#include <chrono>
#include <mutex>
#include <unordered_map>

namespace {

// Values read by findCachedItemValue, for every instance of the process
// (the engine's singleton and the window's own instances alike), keyed by
// database and name.
struct CachedValue {
    std::optional<std::string> value;
    std::chrono::steady_clock::time_point readAt;
};

constexpr std::chrono::seconds kCachedFor{1};

std::mutex cacheMutex;
std::unordered_map<std::string, CachedValue>& valueCache() {
    static std::unordered_map<std::string, CachedValue> cache;
    return cache;
}

std::string cacheKey(const std::string& databasePath, const std::string& name) {
    return databasePath + '\n' + name;
}

} // namespace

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

std::optional<std::string> SystemSettingOp::findCachedItemValue(const std::string& name) {
    const std::string key = cacheKey(databasePath_, name);
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(cacheMutex);
        const auto it = valueCache().find(key);
        if (it != valueCache().end() && now - it->second.readAt < kCachedFor)
            return it->second.value;
    }
    // Read outside the lock; a read that throws leaves nothing cached.
    std::optional<std::string> value = findItemValue(name);
    std::lock_guard lock(cacheMutex);
    valueCache()[key] = CachedValue{value, now};
    return value;
}

void SystemSettingOp::setItemValue(const std::string& name, const std::string& value) {
    {
        std::lock_guard lock(cacheMutex);
        valueCache().erase(cacheKey(databasePath_, name));
    }
    ScopedStore<DataMag::SystemSettingSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return;
    store->setItemValue(name, value);
    std::lock_guard lock(cacheMutex);
    valueCache().erase(cacheKey(databasePath_, name));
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
