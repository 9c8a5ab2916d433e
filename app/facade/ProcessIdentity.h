#pragma once

#include <string>

// Who holds a queue row in flight: "host:pid:starttime", where starttime is
// the process's start in clock ticks since boot, so a later process that
// reuses the pid is told apart.
namespace ProcessIdentity {

// This process's owner text (computed once).
const std::string& current();
// True when the owner was a process on this host that no longer runs (the
// pid is gone or now belongs to a process started at another time). An
// owner of another host, or one that cannot be read, is not judged gone.
bool isGone(const std::string& owner);

} // namespace ProcessIdentity
