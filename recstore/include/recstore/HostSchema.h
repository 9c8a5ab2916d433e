#pragma once

namespace DataMag {

class CADODatabase;

// The ComPort column Host: the host whose ostrel-smsd drives the port (text;
// empty on a database of one machine). Adding it is idempotent and needs the
// caller's write transaction on SQLite, or the schema lock on a server.
void ensureHostSchema(CADODatabase& db);

} // namespace DataMag
