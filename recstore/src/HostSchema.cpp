#include "recstore/HostSchema.h"

#include "recstore/CADODatabase.h"

namespace DataMag {

void ensureHostSchema(CADODatabase& db) {
    if (!db.hasColumn("ComPort", "Host"))
        db.execute("ALTER TABLE ComPort ADD COLUMN Host TEXT");
}

} // namespace DataMag
