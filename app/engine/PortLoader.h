#pragma once

#include "engine/LinkTimings.h"

#include <vector>

namespace Engine {

class MainWindowSink;
struct PortEntry;

// Reads the ComPort rows into port entries of the ComportManager (run flag
// 0, no thread); a second row with a port number already present is dropped.
// Returns the number of entries added.
int loadPortEntries();

// Starts one ComThread per entry of the table; each binds itself to a free
// entry and announces it with WM_PORT_BOUND. Returns the number started.
int startPortWorkers(MainWindowSink* notifyWindow, const LinkTimings& timings = {});

// After a detection run changed the ComPort rows: a row without an entry
// gets one and a worker of its own; an entry without a row is retired
// (ComportManager::retirePortEntry). Entries of rows still there keep their
// workers and counters.
struct PortTableChange {
    int added = 0;
    std::vector<PortEntry*> removed;
};
PortTableChange reloadPortEntries(MainWindowSink* notifyWindow, const LinkTimings& timings = {});

// Both, in that order: what the port list page and ostrel-smsd do at start.
int loadAndStartPorts(MainWindowSink* notifyWindow, const LinkTimings& timings = {});

} // namespace Engine
