/*
 * Makes and destroys the store objects behind a numeric code, and brings a database to the tables
 * the program needs. ensureDatabase takes one of two routes by the form of the name: a server
 * database gets its schema steps inside one ServerDatabase::ensure call, while a file is first
 * verified and upgraded, or created, and then gets the later tables step by step. The order
 * matters, as later steps alter tables that earlier ones make.
 */
#include "recstore/DataManager.h"

#include "CampaignSchema.h"
#include "DatabaseFile.h"
#include "NumberSearch.h"
#include "SchemaUpgrade.h"
#include "ServerDatabase.h"
#include "WriteTransaction.h"
#include "recstore/CADODatabase.h"
#include "recstore/ComportDataSerialize.h"
#include "recstore/DeliveryStore.h"
#include "recstore/HostSchema.h"
#include "recstore/IncomingSchema.h"
#include "recstore/PrestoreDataSerialize.h"
#include "recstore/ReplyMsgDataSerialize.h"
#include "recstore/SmsDataSerialize.h"
#include "recstore/SmsStatusSerialize.h"
#include "recstore/SqlDialect.h"
#include "recstore/SystemSettingSerialize.h"

#include <memory>

namespace DataMag {

namespace {

// An unknown code gives null, which createDataSerialize passes on to its caller.
std::unique_ptr<DataSerialize> makeStore(int code) {
    switch (code) {
    case StoreComPort:
        return std::make_unique<ComportDataSerialize>();
    case StoreSmsQueue:
        return std::make_unique<SmsDataSerialize>();
    case StoreSystemSetting:
        return std::make_unique<SystemSettingSerialize>();
    case StoreReplyMessage:
        return std::make_unique<ReplyMsgDataSerialize>();
    case StoreSmsStatus:
        return std::make_unique<SmsStatusSerialize>();
    case StorePrestore:
        return std::make_unique<PrestoreDataSerialize>();
    default:
        return nullptr;
    }
}

} // namespace

DataSerialize* DataManager::createDataSerialize(int code) {
    // The caller owns the store until it hands it back to releaseDataSerialize.
    return makeStore(code).release();
}

void DataManager::releaseDataSerialize(DataSerialize* store) {
    std::unique_ptr<DataSerialize> owned(store);
}

void ensureDatabase(const std::string& databasePath) {
    if (SqlDialect::isServerName(databasePath)) {
        // Every idempotent table step of the program runs here, under the
        // schema lock (see ServerDatabase::ensure).
        ServerDatabase::ensure(databasePath, [](CADODatabase& db) {
            ensureIncomingSchema(db);
            ensureHostSchema(db);
            ensureDeliverySchema(db);
            ensureCampaignSchema(db);
            ensureNumberSearchSchema(db);
        });
        ensureWritable(databasePath);
        return;
    }
    ensureWritablePlace(databasePath);
    if (DatabaseFile::exists(databasePath)) {
        DatabaseFile::verify(databasePath);
        SchemaUpgrade::upgradeFile(databasePath);
    } else
        DatabaseFile::create(databasePath);
    ensureWritable(databasePath); // also makes the receive path's tables
    // Opens its own connection and takes the write lock there, so it has to run before the
    // transaction below is begun, not inside it.
    ensureDeliverySchema(databasePath);
    ensureCampaignSchema(databasePath);
    CADODatabase db;
    db.open(buildConnectionString(databasePath, {}));
    // The host and number search steps share this connection and are committed together.
    WriteTransaction transaction(db);
    ensureHostSchema(db);
    ensureNumberSearchSchema(db);
    transaction.commit();
}

} // namespace DataMag
