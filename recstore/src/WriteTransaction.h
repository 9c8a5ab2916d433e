#pragma once

#include "recstore/CADODatabase.h"

namespace DataMag {

// A write transaction (BEGIN IMMEDIATE) on the connection that rolls back
// unless committed, so an exception part-way leaves the file as it was.
class WriteTransaction {
public:
    explicit WriteTransaction(CADODatabase& db) : db_(db) { db_.beginTransaction(); }
    ~WriteTransaction() {
        if (done_)
            return;
        try {
            db_.rollbackTransaction();
        } catch (...) { // NOLINT(bugprone-empty-catch): the error that brought us here goes on
        }
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit() {
        db_.commitTransaction();
        done_ = true;
    }

private:
    CADODatabase& db_;
    bool done_ = false;
};

} // namespace DataMag
