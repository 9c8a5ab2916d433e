#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Api {

// The address of the web console that a daemon on this machine serves, when
// listen (the setting HttpListen) names one and something accepts connections
// there; an address for all interfaces is reached on loopback. nullopt
// otherwise, also for an address of another machine.
std::optional<std::string> localConsoleUrl(std::string_view listen, bool https);

} // namespace Api
