#include "engine/PartialPartsTable.h"

#include "corekit/Log.h"
#include "engine/codec/HexText.h"
#include "recstore/CADOException.h"
#include "recstore/CADORecordset.h"
#include "recstore/DataSerialize.h"

#include <cstdlib>

namespace Engine {

namespace {

void logFailure(const std::string& what, const DataMag::CADOException& e) {
    Common::logMessage("partial parts table: " + what + " failed: " + e.getDescription(),
                       Common::LogLevelError);
}

} // namespace

PartialPartsTable::PartialPartsTable(std::string databasePath, std::string password)
    : databasePath_(std::move(databasePath)), password_(std::move(password)) {}

DataMag::CADODatabase* PartialPartsTable::database() {
    if (db_)
        return db_.get();
    auto db = std::make_unique<DataMag::CADODatabase>();
    try {
        db->open(DataMag::buildConnectionString(databasePath_, password_));
    } catch (const DataMag::CADOException& e) {
        logFailure("opening", e);
        return nullptr;
    }
    db_ = std::move(db);
    return db_.get();
}

void PartialPartsTable::save(const std::string& key, int number,
                             const ConcatenationStore::Part& part, std::int64_t receivedMs) {
    DataMag::CADODatabase* db = database();
    if (!db)
        return;
    std::string body;
    for (const char c : part.body)
        appendHexOctet(body, static_cast<std::uint8_t>(c));
    try {
        db->execute("INSERT OR IGNORE INTO IncomingPartialParts "
                    "(PartKey, Number, Count, Alphabet, Body, ReceivedMs) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    {key, std::int64_t{number}, std::int64_t{part.count},
                     std::int64_t{static_cast<int>(part.alphabet)}, body,
                     std::int64_t{receivedMs}});
    } catch (const DataMag::CADOException& e) {
        logFailure("saving part " + std::to_string(number) + " of " + key, e);
    }
}

void PartialPartsTable::erase(const std::string& key) {
    DataMag::CADODatabase* db = database();
    if (!db)
        return;
    try {
        db->execute("DELETE FROM IncomingPartialParts WHERE PartKey = ?", {key});
    } catch (const DataMag::CADOException& e) {
        logFailure("removing the parts of " + key, e);
    }
}

std::vector<ConcatenationStore::Archive::StoredPart> PartialPartsTable::loadAll() {
    std::vector<StoredPart> parts;
    DataMag::CADODatabase* db = database();
    if (!db)
        return parts;
    try {
        DataMag::CADORecordset rows(*db);
        rows.open("SELECT PartKey, Number, Count, Alphabet, Body, ReceivedMs "
                  "FROM IncomingPartialParts ORDER BY ReceivedMs");
        for (; !rows.atEnd(); rows.moveNext()) {
            StoredPart stored;
            int alphabet = 0;
            std::string body, received;
            rows.getText("PartKey", stored.key);
            rows.getLong("Number", stored.number);
            rows.getLong("Count", stored.part.count);
            rows.getLong("Alphabet", alphabet);
            rows.getText("Body", body);
            rows.getText("ReceivedMs", received);
            const std::optional<std::string> octets = hexToOctets(body);
            if (!octets || alphabet < 0 || alphabet > static_cast<int>(Alphabet::Ucs2))
                continue;
            stored.part.alphabet = static_cast<Alphabet>(alphabet);
            stored.part.body = *octets;
            stored.receivedMs = std::atoll(received.c_str());
            parts.push_back(std::move(stored));
        }
    } catch (const DataMag::CADOException& e) {
        logFailure("reading", e);
    }
    return parts;
}

} // namespace Engine
