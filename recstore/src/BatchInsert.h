#pragma once

#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"

#include <vector>

namespace DataMag {

// Runs insert(row) for every row inside one transaction. When a row fails,
// the rows before it stay: they are committed and the error goes on.
template <typename Record, typename Insert>
void insertInOneTransaction(CADODatabase& db, const std::vector<Record>& rows, Insert insert) {
    if (rows.empty())
        return;
    db.beginTransaction();
    try {
        for (const Record& row : rows)
            insert(row);
    } catch (...) {
        try {
            db.commitTransaction();
        } catch (const CADOException& e) {
            // The engine may already have rolled back (disk full, I/O error).
            Common::logMessage("batch insert: the rows before the failure were not kept: " +
                                   e.getDescription(),
                               Common::LogLevelError);
            try {
                db.rollbackTransaction();
            } catch (const CADOException&) {
                // No transaction left to end.
            }
        }
        throw;
    }
    db.commitTransaction();
}

} // namespace DataMag
