#pragma once

#include "recstore/HostStateStore.h"

#include <string>
#include <vector>

// The hosts sharing a database as one process sees them: its heartbeat, the
// leases on its ports, and the hosts that fell silent. Every call opens a
// store for one operation and may throw CADOException.
class HostStateOp {
public:
    static constexpr int kDefaultHostLostSeconds = 120;

    // host: this process's host name (GlobalEvn::hostName); owner: its
    // ProcessIdentity.
    HostStateOp(std::string databasePath, std::string databasePassword, std::string host,
                std::string owner);

    // The setting HostLostSeconds: how long a host may stay silent before its
    // messages in flight count as interrupted and its ports as lost (default 120).
    int hostLostSeconds();
    // Writes this host's heartbeat and renews the leases of this process.
    void beat(int leaseSeconds);
    // The other hosts silent longer than lostSeconds.
    std::vector<DataMag::SilentHost> silentHosts(int lostSeconds);
    // Moves the messages in flight of the silent host's last process to
    // failed, reason "interrupted", as long as it is still silent. The number moved.
    int failInFlightOf(const DataMag::SilentHost& host, int lostSeconds);
    // Takes the port's lease for this process: free, its own, run out, or
    // held by a process of this machine that is gone. The holder otherwise.
    DataMag::LeaseResult takePortLease(int port, int leaseSeconds);
    void releasePortLease(int port);

    const std::string& host() const { return host_; }
    const std::string& owner() const { return owner_; }

private:
    const std::string databasePath_;
    const std::string databasePassword_;
    const std::string host_;
    const std::string owner_;
};
