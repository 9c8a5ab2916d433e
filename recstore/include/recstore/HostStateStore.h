#pragma once

#include "recstore/DataSerialize.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DataMag {

class CADODatabase;

// The table HostState holds one row per host that runs ports: the process
// that last wrote it and when. The lease columns of ComPort (LeaseOwner,
// LeaseExpiry) name the process driving a port and until when.

// A host whose heartbeat is older than the limit.
struct SilentHost {
    std::string host;
    std::string owner;         // the process that wrote the last heartbeat
    std::string heartbeatTime; // "YYYY-MM-DD HH:MM:SS", UTC
};

// The outcome of asking for a port's lease.
struct LeaseResult {
    bool taken = false;
    std::string holder; // the live holder when not taken
};

// Store of the host heartbeats and the port leases. Every time is the
// database's own clock in UTC, so hosts whose clocks disagree still agree on
// who is silent and whose lease has run out.
class HostStateStore : public DataSerialize {
public:
    // The database's clock now, in seconds since the epoch (UTC).
    std::int64_t databaseNow();
    // Writes the host's heartbeat with the database's clock.
    void beat(const std::string& host, const std::string& owner);
    // The hosts but exceptHost whose heartbeat is older than silentSeconds.
    std::vector<SilentHost> silentHosts(int silentSeconds, const std::string& exceptHost);
    // Takes the port's lease for owner until leaseSeconds from now, when it
    // is free, already the owner's, run out, or held by goneOwner (a holder
    // known to be dead). A port with no ComPort row counts as taken.
    LeaseResult takeLease(std::int32_t port, const std::string& owner, int leaseSeconds,
                          const std::string& goneOwner = {});
    // Moves the expiry of every lease of owner to leaseSeconds from now.
    int renewLeases(const std::string& owner, int leaseSeconds);
    // Gives the port's lease back when owner holds it.
    void releaseLease(std::int32_t port, const std::string& owner);
};

// "YYYY-MM-DD HH:MM:SS" of a UTC time in seconds since the epoch, and back
// (-1 for a text that is no such time).
std::string utcText(std::int64_t seconds);
std::int64_t utcSeconds(const std::string& text);

} // namespace DataMag
