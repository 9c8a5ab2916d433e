#pragma once

#include "recstore/ComportDataSerialize.h"
#include "recstore/DataManager.h"
#include "recstore/DataSerialize.h"
#include "recstore/PrestoreDataSerialize.h"
#include "recstore/ReplyMsgDataSerialize.h"
#include "recstore/SmsDataSerialize.h"
#include "recstore/SmsStatusSerialize.h"
#include "recstore/SystemSettingSerialize.h"

#include <memory>
#include <string>
#include <type_traits>

// The store type code that DataManager::createDataSerialize takes for a store class.
template <typename Store> constexpr int storeTypeCode() {
    if constexpr (std::is_same_v<Store, DataMag::ComportDataSerialize>)
        return DataMag::StoreComPort;
    else if constexpr (std::is_same_v<Store, DataMag::SmsDataSerialize>)
        return DataMag::StoreSmsQueue;
    else if constexpr (std::is_same_v<Store, DataMag::SystemSettingSerialize>)
        return DataMag::StoreSystemSetting;
    else if constexpr (std::is_same_v<Store, DataMag::ReplyMsgDataSerialize>)
        return DataMag::StoreReplyMessage;
    else if constexpr (std::is_same_v<Store, DataMag::SmsStatusSerialize>)
        return DataMag::StoreSmsStatus;
    else {
        static_assert(std::is_same_v<Store, DataMag::PrestoreDataSerialize>, "not a store class");
        return DataMag::StorePrestore;
    }
}

// One short use of a store: created through DataManager and opened on the
// database file by the constructor, handed back by the destructor on every
// path, also when a store call throws CADOException. Empty (false) when the
// store could not be created or opened; the caller then returns its failure value.
template <typename Store> class ScopedStore {
public:
    ScopedStore(const std::string& databasePath, const std::string& password) {
        DataMag::DataManager* manager = DataMag::DataManager::getSingletonPtr();
        if (manager == nullptr)
            return;
        // Owned before initialize runs, so an exception out of it still hands the store back.
        Holder holder(manager->createDataSerialize(storeTypeCode<Store>()), Releaser{manager});
        if (!holder)
            return;
        if (holder->initialize(databasePath, password) == 0)
            return;
        store_ = std::move(holder);
    }

    explicit operator bool() const { return store_ != nullptr; }
    Store* operator->() const { return typed(); }
    Store& operator*() const { return *typed(); }

private:
    struct Releaser {
        DataMag::DataManager* manager = nullptr;
        void operator()(DataMag::DataSerialize* store) const {
            manager->releaseDataSerialize(store);
        }
    };
    using Holder = std::unique_ptr<DataMag::DataSerialize, Releaser>;

    // The factory gives the class of the code; the code comes from the class.
    Store* typed() const { return static_cast<Store*>(store_.get()); }

    Holder store_;
};
