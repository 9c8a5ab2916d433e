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

int SmsStatusOp::getSmsStatusData(const DataMag::SqlCondition& condition, int pageIndex,
                                  std::vector<DataMag::SmsStatus>& rows) {
    ScopedStore<DataMag::SmsStatusSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getSmsStatusData(condition, kPageSize, pageIndex, rows);
}

int SmsStatusOp::getSmsStatusDataCount(const DataMag::SqlCondition& condition) {
    ScopedStore<DataMag::SmsStatusSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    const int count = store->getSmsStatusDataCount(condition);
    return count < 0 ? 0 : count;
}
