#include "facade/ComportOp.h"

#include "facade/ScopedStore.h"

ComportOp::ComportOp(const std::string& databasePath, const std::string& databasePassword)
    : databasePath_(databasePath), databasePassword_(databasePassword) {}

int ComportOp::saveComport(const DataMag::ComPortData& port) {
    ScopedStore<DataMag::ComportDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return 0;
    DataMag::ComPortData stored;
    if (store->getComport(port.Index, stored) != 1)
        return store->addComport(port);
    // A port seen again keeps its configuration and counters; only the
    // baud rate that the detection found is new.
    stored.Band = port.Band;
    store->updateComport(stored);
    return 1;
}

void ComportOp::removeComport(int port) {
    ScopedStore<DataMag::ComportDataSerialize> store(databasePath_, databasePassword_);
    if (store)
        store->removeComport(port);
}

void ComportOp::updateComport(int port, int speed, const std::string& mobileNo,
                              const std::string& userId, const std::string& band) {
    ScopedStore<DataMag::ComportDataSerialize> store(databasePath_, databasePassword_);
    if (!store)
        return;
    DataMag::ComPortData row;
    row.Index = port;
    row.Speed = speed;
    row.MobileNo = mobileNo;
    row.UserID = userId;
    row.Band = band;
    store->updateComport(row);
}

void ComportOp::addSucessCount(int port) {
    ScopedStore<DataMag::ComportDataSerialize> store(databasePath_, databasePassword_);
    if (store)
        store->addSucessCount(1, port);
}

void ComportOp::addFailCount(int port) {
    ScopedStore<DataMag::ComportDataSerialize> store(databasePath_, databasePassword_);
    if (store)
        store->addFailCount(1, port);
}

void ComportOp::clearSuccessCount(int port) {
    ScopedStore<DataMag::ComportDataSerialize> store(databasePath_, databasePassword_);
    if (store)
        store->clearSuccessCount(port);
}

void ComportOp::clearFailCount(int port) {
    ScopedStore<DataMag::ComportDataSerialize> store(databasePath_, databasePassword_);
    if (store)
        store->clearFailCount(port);
}
