#pragma once

#include "engine/LinkTimings.h"
#include "facade/HostStateOp.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace DataMag {
class QueueListener;
}

namespace Engine {

class ComportManager;

// The thread that keeps this process's place among the hosts of a database:
// it writes the heartbeat and renews the port leases every heartbeatMs,
// moves the messages in flight of hosts silent longer than HostLostSeconds
// to failed/interrupted (logged once per host), and on a server database
// listens for new waiting rows and wakes the idle ports at once.
// Database trouble is logged once per change and tried again at the next beat.
class HostWatch {
public:
    HostWatch(ComportManager& manager, HostStateOp hosts, const std::string& databasePath,
              LinkTimings timings);
    ~HostWatch();
    HostWatch(const HostWatch&) = delete;
    HostWatch& operator=(const HostWatch&) = delete;

    // The hosts found silent at the last look.
    std::set<std::string> lostHosts() const;
    // How long a port's lease lasts: the time after which a silent holder counts as lost.
    int leaseSeconds() const;
    HostStateOp& hosts() { return hosts_; }

private:
    void run();
    void beatOnce();
    void lookForSilentHosts();
    // Waits up to ms for the stop request or a notification.
    void waitForNext(int ms);
    void wakeIdlePorts();
    void noteTrouble(const std::string& what);

    ComportManager& manager_;
    HostStateOp hosts_;
    const std::string databasePath_;
    const LinkTimings timings_;
    const bool server_;
    std::unique_ptr<DataMag::QueueListener> listener_;
    mutable std::mutex mutex_;
    bool stop_ = false;
    std::set<std::string> lost_;
    int leaseSeconds_;
    std::string trouble_;
    int stopFd_ = -1; // an eventfd that ends a poll on the listener
    std::thread thread_;
};

} // namespace Engine
