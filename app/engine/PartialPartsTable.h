#pragma once

#include "engine/codec/ConcatenationStore.h"
#include "recstore/CADODatabase.h"

#include <memory>
#include <string>

namespace Engine {

// The parts of long replies received so far, kept in the table
// IncomingPartialParts of the program's database, so that a restart or a
// busy line between two parts still gives one whole reply.
class PartialPartsTable : public ConcatenationStore::Archive {
public:
    PartialPartsTable(std::string databasePath, std::string password);

    void save(const std::string& key, int number, const ConcatenationStore::Part& part,
              std::int64_t receivedMs) override;
    void erase(const std::string& key) override;
    std::vector<StoredPart> loadAll() override;

private:
    // The connection, opened on first use; null (logged) when it cannot be.
    DataMag::CADODatabase* database();

    std::string databasePath_;
    std::string password_;
    std::unique_ptr<DataMag::CADODatabase> db_;
};

} // namespace Engine
