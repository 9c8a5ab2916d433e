#pragma once

#include "corekit/Singleton.h"
#include "recstore/DataSerialize.h"

namespace DataMag {

// The store factory. A caller owns the store it gets until it hands it back.
class DataManager : public Common::Singleton<DataManager> {
public:
    DataManager() = default;
    ~DataManager() override = default;

    // A new, unconnected store for the type code; null for an unknown code.
    DataSerialize* createDataSerialize(int code);
    // Destroys the store (closing its connection); null is ignored.
    void releaseDataSerialize(DataSerialize* store);
};

// Creates a missing database file with the six tables, the indexes and the
// initial settings (mode 0600). An existing file is never altered; a file that
// is not a database of this program raises CADOException.
void ensureDatabase(const std::string& databasePath);

} // namespace DataMag
