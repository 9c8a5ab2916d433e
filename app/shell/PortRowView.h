#pragma once

#include <string>
#include <vector>

namespace DataMag {
struct PortStatus;
}

namespace Engine {
struct PortEntry;
}

// What the main frame asks of the port list page when engine messages about
// a port arrive. The page keeps no pointer it does not own beyond the entry,
// which lives to the end of the process.
class PortRowView {
public:
    virtual ~PortRowView() = default;
    // A worker bound itself to entry: show its row.
    virtual void addPortRow(Engine::PortEntry* entry) = 0;
    // Entry's state or counters changed: redraw its row (no row: nothing).
    virtual void refreshPortRow(Engine::PortEntry* entry) = 0;
    // The link reported a state (an Engine::PortState) with its reason.
    virtual void showPortState(Engine::PortEntry* entry, int state, const std::string& reason) {
        (void)state;
        (void)reason;
        refreshPortRow(entry);
    }
    // On a database shared by several hosts: every port of the database with
    // its host and the state its host last wrote; the page shows those that
    // no worker of this program drives.
    virtual void showRemotePorts(const std::vector<DataMag::PortStatus>& ports) { (void)ports; }
};
