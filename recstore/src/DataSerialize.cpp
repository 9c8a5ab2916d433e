/*
 * Lends a store its pooled connection: initialize borrows one for the path and password, connected
 * tells whether it is open, and destroy gives it back together with the transaction state noted at
 * the borrow.
 */
#include "recstore/DataSerialize.h"

#include "ConnectionString.h"
#include "recstore/CADODatabase.h"
#include "recstore/ConnectionPool.h"

namespace DataMag {

DataSerialize::DataSerialize() = default;

DataSerialize::~DataSerialize() {
    DataSerialize::destroy();
}

int DataSerialize::initialize(const std::string& databasePath, const std::string& password) {
    // A second initialize first returns the earlier connection, so when the new borrow fails the
    // store is left with none.
    destroy();
    auto database = ConnectionPool::borrow(buildConnectionString(databasePath, password));
    if (!database || !database->isOpen())
        return 0;
    inTransactionAtBorrow_ = ConnectionPool::inTransaction(*database);
    database_ = std::move(database);
    return 1;
}

int DataSerialize::destroy() {
    if (!database_)
        return 0;
    ConnectionPool::giveBack(database_, inTransactionAtBorrow_);
    database_.reset();
    return 1;
}

bool DataSerialize::connected() const {
    return database_ && database_->isOpen();
}

std::string buildConnectionString(const std::string& databasePath, const std::string& password) {
    ConnectionString text;
    text.set("Data Source", databasePath);
    text.set("Password", password);
    return text.toString();
}

} // namespace DataMag
