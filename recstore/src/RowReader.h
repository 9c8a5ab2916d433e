#pragma once

#include "recstore/CADORecordset.h"

#include <string>
#include <vector>

namespace DataMag {

// Runs a query and appends one record per row, each parsed into a fresh
// default record by parse(recordset, record).
template <typename Record, typename Parse>
void appendRows(CADODatabase& db, const std::string& query, const SqlParams& params,
                std::vector<Record>& rows, Parse parse) {
    CADORecordset rs(db);
    if (!rs.open(query, params) || rs.recordCount() == 0)
        return;
    rows.reserve(rows.size() + static_cast<std::size_t>(rs.recordCount()));
    for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
        Record row;
        parse(rs, row);
        rows.push_back(std::move(row));
    }
}

// The countValue column of a "select count(*) as countValue ..." query.
inline int readCount(CADODatabase& db, const std::string& query, const SqlParams& params = {}) {
    CADORecordset rs(db);
    int count = 0;
    if (rs.open(query, params) && rs.recordCount() > 0) {
        rs.moveFirst();
        rs.getLong("countValue", count);
    }
    return count;
}

} // namespace DataMag
