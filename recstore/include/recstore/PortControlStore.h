#pragma once

#include "recstore/DataSerialize.h"

#include <optional>
#include <string>
#include <vector>

namespace DataMag {

// The table PortControl: one row per port that a desk asked to start or stop,
// or whose host reported its state. A desk raises RequestID with the run
// state it wants; the host that drives the port applies it and copies the
// number into AppliedID, so a request is pending while RequestID > AppliedID.
// The host writes what its link last reported into State (an
// Engine::PortState code), StateReason and StateTime.

// A run request that the port's host has not applied yet.
struct PortRequest {
    int port = 0;
    bool run = false;
    long long requestId = 0;
};

// One port of the database as a desk shows it: the ComPort row and what
// PortControl says about it.
struct PortStatus {
    int port = 0;
    std::string host;
    int speed = 100;
    std::string band;
    int successCount = 0;
    int failCount = 0;
    bool hasRequest = false;
    bool wantRun = false;
    long long requestId = 0;
    long long appliedId = 0;
    std::string requestedBy;
    std::string requestedAt;
    int state = 0; // 0: the host never reported one
    std::string stateReason;
    std::string stateTime;

    bool pending() const { return requestId > appliedId; }
};

class PortControlStore : public DataSerialize {
public:
    // Records that who wants the port running (or stopped). 1 done, 0 no
    // connection.
    int requestRun(int port, bool run, const std::string& who);
    // The requests of these ports that are still waiting for their host.
    std::vector<PortRequest> pendingRequests(const std::vector<int>& ports);
    // The host applied the request: it is pending no more (a newer one stays).
    int markApplied(int port, long long requestId);
    // The run state last asked for the port; empty when nobody asked.
    std::optional<bool> wantedRun(int port);
    // What the port's link reported, written by the port's host.
    int writeState(int port, int state, const std::string& reason);
    // Every ComPort row with its control row, by port number.
    std::vector<PortStatus> portStatuses();
};

} // namespace DataMag
