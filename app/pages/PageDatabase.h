#pragma once

#include "corekit/Log.h"
#include "recstore/CADOException.h"

#include <string>
#include <utility>

// Runs a database call from a page's handler. A database error must not
// unwind through the event loop; it is logged (the operator is not told, as
// with every database failure) and the handler goes on. False when it threw.
template <typename Call> bool pageDatabaseCall(const std::string& what, Call&& call) {
    try {
        std::forward<Call>(call)();
        return true;
    } catch (const DataMag::CADOException& e) {
        Common::logMessage(what + " failed: " + e.getDescription(), Common::LogLevelError);
        return false;
    }
}
