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
    return getPrestoreData(SqlCondition{condition, {}}, pageSize, pageIndex, rows);
}

int PrestoreDataSerialize::getPrestoreData(const SqlCondition& condition, int pageSize,
                                           int pageIndex, std::vector<PrestoreData>& rows) {
    if (!connected())
        return 0;
    appendRows(db(), PageQuery::page(kTable, condition.where, pageSize, pageIndex),
               PageQuery::pageParams(condition.params, pageIndex), rows,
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

int PrestoreDataSerialize::addNewPrestoreDatas(const std::vector<PrestoreData>& rows) {
    if (!connected())
        return -1;
    static const std::string insertNew =
        "INSERT INTO PreStoreData (Mobile) SELECT ?1 "
        "WHERE NOT EXISTS (SELECT 1 FROM PreStoreData WHERE Mobile = ?1)";
    SqlParams params{std::string()};
    int stored = 0;
    insertInOneTransaction(db(), rows, [&](const PrestoreData& row) {
        std::get<std::string>(params[0]) = row.Mobile;
        db().execute(insertNew, params);
        stored += db().getRecordsAffected();
    });
    return stored;
}

int PrestoreDataSerialize::getPrestoreDataCount() {
    if (!connected())
        return -1;
    return readCount(db(), PageQuery::count(kTable, {}));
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

int PrestoreDataSerialize::getPrestoreDataCount(const SqlCondition& condition) {
    if (!connected())
        return -1;
    return readCount(db(), PageQuery::count(kTable, condition.where), condition.params);
}

} // namespace DataMag
