#pragma once

#include <memory>
#include <string>

namespace DataMag {

class CADODatabase;
class PgConnection;

// Tells the hosts listening on a server database that new waiting rows were
// queued. On PostgreSQL the notification goes out when the caller's
// transaction commits (at once outside one); SQLite has no listeners and the
// call does nothing there.
void notifyWaitingRows(CADODatabase& db);

// A connection of its own that listens for notifyWaitingRows on a server
// database, so idle ports can be woken at once instead of at their next look.
class QueueListener {
public:
    // Connects and listens; throws CADOException when the server cannot be reached.
    explicit QueueListener(const std::string& uri);
    ~QueueListener();
    QueueListener(const QueueListener&) = delete;
    QueueListener& operator=(const QueueListener&) = delete;

    // The socket to poll for readability.
    int socket() const;
    // Reads what arrived; the number of notifications (0 for other traffic).
    // Throws CADOException when the connection has gone away.
    int takeNotifications();

private:
    std::unique_ptr<PgConnection> connection_;
};

} // namespace DataMag
