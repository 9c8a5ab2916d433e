#include "facade/ReplyMessageOp.h"

#include "facade/ScopedStore.h"

ReplyMessageOp::ReplyMessageOp(const std::string& databasePath, const std::string& databasePassword)
    : databasePath_(databasePath), databasePassword_(databasePassword) {}

int ReplyMessageOp::getReplyMessageData(const std::string& condition, int pageIndex,
                                        std::vector<DataMag::ReplyMessage>& rows) {
    ScopedStore<DataMag::ReplyMsgDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getReplyMessageData(condition, kPageSize, pageIndex, rows);
}

int ReplyMessageOp::getReplyMessageDataCount() {
    ScopedStore<DataMag::ReplyMsgDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getReplyMessageDataCount("");
}

int ReplyMessageOp::getReplyMessageData(const DataMag::SqlCondition& condition, int pageIndex,
                                        std::vector<DataMag::ReplyMessage>& rows) {
    ScopedStore<DataMag::ReplyMsgDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    return store->getReplyMessageData(condition, kPageSize, pageIndex, rows);
}

int ReplyMessageOp::getReplyMessageDataCount(const DataMag::SqlCondition& condition) {
    ScopedStore<DataMag::ReplyMsgDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    const int count = store->getReplyMessageDataCount(condition);
    return count < 0 ? 0 : count;
}
