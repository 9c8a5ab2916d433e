#include "recstore/DataSerialize.h"

#include "ConnectionString.h"
#include "recstore/CADODatabase.h"

namespace DataMag {

DataSerialize::DataSerialize() = default;

DataSerialize::~DataSerialize() {
    DataSerialize::destroy();
}

int DataSerialize::initialize(const std::string& databasePath, const std::string& password) {
    destroy();
    // The new connection belongs to the store only once it is open; an
    // exception from open frees it on the way out.
    auto database = std::make_unique<CADODatabase>();
    if (!database->open(buildConnectionString(databasePath, password)))
        return 0;
    database_ = std::move(database);
    return 1;
}

int DataSerialize::destroy() {
    if (!database_)
        return 0;
    database_->close();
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
