#pragma once

#include "recstore/Records.h"

#include <string>
#include <variant>

namespace Engine {

// Replies and status reports that could not be written to the database
// (locked past the busy time-out, disk full, read-only) wait in an
// append-only file beside it, "<database>.spool": mode 0600, never opened
// through a symbolic link, one record per line, every write flushed to the
// disk. A replay stores them in the database, each exactly once, and empties
// the file. Safe to use from every port thread and from several processes.
class IncomingSpool {
public:
    using Record = std::variant<DataMag::ReplyMessage, DataMag::SmsStatus>;

    static std::string pathFor(const std::string& databasePath);

    // Appends one record; false with the reason in error when it could not
    // be written either ("No space left on device" for a full disk).
    static bool append(const std::string& databasePath, const Record& record, std::string& error);

    // Stores every spooled record in the database and empties the spool;
    // returns how many were stored now. Nothing happens without a spool.
    // Throws CADOException when the database refuses the write (the records
    // stay spooled).
    static int replay(const std::string& databasePath, const std::string& password);

    // True when records wait in the spool.
    static bool holdsRecords(const std::string& databasePath);

    // One record as its spool line (without the line end), and back.
    static std::string encode(const std::string& token, const Record& record);
    static bool decode(const std::string& line, std::string& token, Record& record);
};

} // namespace Engine
