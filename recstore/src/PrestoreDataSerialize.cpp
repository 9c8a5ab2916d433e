#include "recstore/PrestoreDataSerialize.h"

#include "BatchInsert.h"
#include "PageQuery.h"
#include "RowReader.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

namespace DataMag {

namespace {
constexpr const char* kTable = "PreStoreData";
const std::string kInsert = "INSERT INTO PreStoreData (Mobile) VALUES (?)";
} // namespace

int PrestoreDataSerialize::getPrestoreData(const std::string& condition, int pageSize,
                                           int pageIndex, std::vector<PrestoreData>& rows) {
    if (!connected())
        return 0;
    readPage(db(), kTable, condition, {}, pageSize, pageIndex, rows,
             [this](CADORecordset& rs, PrestoreData& row) { parseData(rs, row); });
    return 1;
}

int PrestoreDataSerialize::getPrestoreData(const std::string& condition,
                                           std::vector<PrestoreData>& rows) {
    if (!connected())
        return 0;
    std::string query = "SELECT * FROM PreStoreData";
    if (!condition.empty())
        query += " WHERE " + condition;
    appendRows(db(), query, {}, rows,
               [this](CADORecordset& rs, PrestoreData& row) { parseData(rs, row); });
    return 1;
}

int PrestoreDataSerialize::addPrestoreData(const PrestoreData& row) {
    if (!connected())
        return 0;
    db().execute(kInsert, {row.Mobile});
    return 1;
}

int PrestoreDataSerialize::addPrestoreDatas(const std::vector<PrestoreData>& rows) {
    if (!connected())
        return 0;
    // One parameter set reused for every row: no allocation per number.
    SqlParams params{std::string()};
    insertInOneTransaction(db(), rows, [&](const PrestoreData& row) {
        std::get<std::string>(params[0]) = row.Mobile;
        db().execute(kInsert, params);
    });
    return 1;
}

int PrestoreDataSerialize::getPrestoreDataCount() {
    if (!connected())
        return -1;
    return PageQuery::count(db(), kTable, {});
}

int PrestoreDataSerialize::deletePrestoreData(const std::string& condition) {
    if (!connected())
        return 0;
    std::string statement = "DELETE FROM PreStoreData";
    if (!condition.empty())
        statement += " WHERE " + condition;
    db().execute(statement);
    return 1;
}

int PrestoreDataSerialize::parseData(CADORecordset& rs, PrestoreData& row) {
    rs.getLong("ID", row.ID);
    rs.getText("Mobile", row.Mobile);
    return 1;
}

} // namespace DataMag
