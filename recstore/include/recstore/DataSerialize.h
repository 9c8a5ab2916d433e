#pragma once

#include <memory>
#include <string>

namespace DataMag {

class CADODatabase;
class CADORecordset;

// Store type codes of DataManager::createDataSerialize.
enum StoreType {
    StoreComPort = 0,
    StoreSmsQueue = 1,
    StoreSystemSetting = 2,
    StoreReplyMessage = 3,
    StoreSmsStatus = 4,
    StorePrestore = 5,
};

// Base of the six stores. A store lives for one operation: create, initialize,
// use, release. It borrows the open connection of its thread for the file
// (see ConnectionPool), so initialize costs no file open; stores on different
// threads never share a connection.
class DataSerialize {
public:
    DataSerialize();
    virtual ~DataSerialize();
    DataSerialize(const DataSerialize&) = delete;
    DataSerialize& operator=(const DataSerialize&) = delete;

    // Borrows the thread's connection to the database file (opening it on
    // first use); 1 on success, 0 when the open gave no connection. A file
    // that cannot be opened raises CADOException.
    virtual int initialize(const std::string& databasePath, const std::string& password);

protected:
    virtual int destroy();
    // True when the store has an open connection.
    bool connected() const;
    CADODatabase& db() const { return *database_; }

private:
    std::shared_ptr<CADODatabase> database_;
    bool inTransactionAtBorrow_ = false;
};

// Connection text for a database file; the password entry stays in the text
// but is never shown in error records.
std::string buildConnectionString(const std::string& databasePath, const std::string& password);

} // namespace DataMag
