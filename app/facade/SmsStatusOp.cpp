#include "facade/SmsStatusOp.h"

#include "facade/ScopedStore.h"

SmsStatusOp::SmsStatusOp(const std::string& databasePath, const std::string& databasePassword)
    : databasePath_(databasePath), databasePassword_(databasePassword) {}

int SmsStatusOp::getSmsStatusData(const std::string& condition, int pageIndex,
                                  std::vector<DataMag::SmsStatus>& rows) {
    ScopedStore<DataMag::SmsStatusSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getSmsStatusData(condition, kPageSize, pageIndex, rows);
}

int SmsStatusOp::getSmsStatusDataCount() {
    ScopedStore<DataMag::SmsStatusSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getSmsStatusDataCount("");
}
