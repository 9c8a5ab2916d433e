#pragma once

#include "CopyIn.h"
#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"

#include <algorithm>
#include <string>
#include <vector>

namespace DataMag {

// After a row failed inside a batch's transaction: redo() puts back what the
// engine dropped, then the rows before the failure are committed. When that
// fails too (the engine may already have rolled back: disk full, I/O error),
// the loss is logged and the transaction ended.
template <typename Redo> void keepRowsBeforeFailure(CADODatabase& db, Redo redo) {
    try {
        redo();
        db.commitTransaction();
    } catch (const CADOException& e) {
        Common::logMessage("batch insert: the rows before the failure were not kept: " +
                               e.getDescription(),
                           Common::LogLevelError);
        try {
            db.rollbackTransaction();
        } catch (const CADOException&) {
            // No transaction left to end.
        }
    }
}

// Runs insert(row) for every row inside one transaction. When a row fails,
// the rows before it stay: they are committed and the error goes on. A
// server ends a transaction at its first error, so there the rows before the
// failure are written again in a transaction of their own.
template <typename Record, typename Insert>
void insertInOneTransaction(CADODatabase& db, const std::vector<Record>& rows, Insert insert) {
    if (rows.empty())
        return;
    db.beginTransaction();
    std::size_t done = 0;
    try {
        for (; done < rows.size(); ++done)
            insert(rows[done]);
    } catch (...) {
        keepRowsBeforeFailure(db, [&] {
            if (!db.isServer())
                return;
            db.rollbackTransaction();
            db.beginTransaction();
            for (std::size_t i = 0; i < done; ++i)
                insert(rows[i]);
        });
        throw;
    }
    db.commitTransaction();
}

// SQLite: the rows in statements of up to perStatement rows each (text(k) is
// the statement for k rows, bind(params, row) appends a row's values), in one
// transaction. Fewer statements cost less, above all with the triggers that
// keep the number index (each statement flushes it). A statement that fails
// is run again row by row, so the rows before the failing one are kept and
// its error goes on, as with insertInOneTransaction.
template <typename Record, typename Text, typename Bind, typename Insert>
void insertInChunks(CADODatabase& db, const std::vector<Record>& rows, std::size_t perStatement,
                    Text text, Bind bind, Insert insert) {
    if (rows.empty())
        return;
    db.beginTransaction();
    try {
        const std::string full = text(perStatement);
        SqlParams params;
        std::size_t done = 0;
        while (done < rows.size()) {
            const std::size_t k = std::min(perStatement, rows.size() - done);
            params.clear();
            for (std::size_t i = 0; i < k; ++i)
                bind(params, rows[done + i]);
            try {
                db.execute(k == perStatement ? full : text(k), params);
                done += k;
            } catch (const CADOException& e) {
                if (!db.inTransaction())
                    throw; // the engine ended the transaction: nothing is kept
                // Row by row costs many times more; a statement that fails
                // on every batch would otherwise only show as slowness.
                Common::logMessage("batch insert: a statement of " + std::to_string(k) +
                                       " rows failed (" + e.getDescription() +
                                       "); its rows go one by one",
                                   Common::LogLevelWarning);
                for (std::size_t i = 0; i < k; ++i, ++done)
                    insert(rows[done]);
            }
        }
    } catch (...) {
        keepRowsBeforeFailure(db, [] {});
        throw;
    }
    db.commitTransaction();
}

// On a server the rows go in one COPY (write(copy, row) adds a row's fields
// in the order of columns), in one transaction; elsewhere, or when the COPY
// fails on a row, row by row as insertInOneTransaction does, which keeps the
// rows before the failing one and reports its error.
template <typename Record, typename Write, typename Insert>
void copyInOneTransaction(CADODatabase& db, const std::vector<Record>& rows,
                          const std::string& table, std::initializer_list<const char*> columns,
                          Write write, Insert insert) {
    if (rows.empty())
        return;
    if (db.isServer()) {
        try {
            db.beginTransaction();
            CopyIn copy(db, table, columns);
            for (const Record& row : rows) {
                write(copy, row);
                copy.endRow();
            }
            copy.finish();
            db.commitTransaction();
            return;
        } catch (const CADOException& e) {
            try {
                db.rollbackTransaction();
            } catch (const CADOException&) {
                // The connection is gone: the rows are not kept either way.
            }
            if (!db.isHealthy())
                throw;
            Common::logMessage("batch copy failed, inserting row by row: " + e.getDescription(),
                               Common::LogLevelWarning);
        }
    }
    insertInOneTransaction(db, rows, insert);
}

} // namespace DataMag
