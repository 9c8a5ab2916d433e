#include "recstore/QueueListener.h"

#include "PgConnection.h"
#include "SqliteError.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"

namespace DataMag {

namespace {

// The channel of new waiting rows; a listener hears only its own database.
constexpr const char* kWaitingRowsChannel = "ostrel_waiting_rows";

} // namespace

void notifyWaitingRows(CADODatabase& db) {
    if (db.isServer())
        db.execute("SELECT pg_notify(?, '')", {std::string(kWaitingRowsChannel)});
}

QueueListener::QueueListener(const std::string& uri) {
    try {
        connection_ = PgConnection::connect(uri);
        connection_->run(std::string("LISTEN ") + kWaitingRowsChannel, {}, nullptr, nullptr);
    } catch (const SqliteError& e) {
        throw CADOException(e.code(), e.what());
    }
}

QueueListener::~QueueListener() = default;

int QueueListener::socket() const {
    return connection_->socket();
}

int QueueListener::takeNotifications() {
    try {
        return connection_->takeNotifications();
    } catch (const SqliteError& e) {
        throw CADOException(e.code(), e.what());
    }
}

} // namespace DataMag
