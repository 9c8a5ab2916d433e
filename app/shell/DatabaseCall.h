#pragma once

#include "corekit/Log.h"
#include "recstore/CADOException.h"

#include <string>
#include <utility>

// Runs a facade call from a window handler. A database error must not unwind
// through the event loop; it is written to the log (the operator is not told,
// as with every database failure) and the handler carries on. False when the
// call threw.
template <typename Call> bool callDatabase(const std::string& what, Call&& call) {
    try {
        std::forward<Call>(call)();
        return true;
    } catch (const DataMag::CADOException& e) {
        Common::logMessage(what + " failed: " + e.getDescription(), Common::LogLevelError);
        return false;
    }
}
