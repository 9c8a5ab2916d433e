#include "facade/ProcessIdentity.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ProcessIdentity {

namespace {

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

// Field 22 of /proc/<pid>/stat (after the parenthesised command name, which
// may hold blanks); empty when the process does not exist.
std::string startTicks(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat))
        return {};
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Fields 3 .. 22 follow the name.
    for (int i = 3; i <= 22; ++i) {
        if (!(fields >> field))
            return {};
    }
    return field;
}

} // namespace

const std::string& current() {
    static const std::string owner = [] {
        const long pid = static_cast<long>(::getpid());
        return hostName() + ":" + std::to_string(pid) + ":" + startTicks(pid);
    }();
    return owner;
}

bool isGone(const std::string& owner) {
    // The host may itself hold ':' only in odd set-ups; split from the right.
    const std::size_t last = owner.rfind(':');
    if (last == std::string::npos || last == 0)
        return false;
    const std::size_t middle = owner.rfind(':', last - 1);
    if (middle == std::string::npos)
        return false;
    if (owner.substr(0, middle) != hostName())
        return false;
    long pid = 0;
    const char* first = owner.data() + middle + 1;
    const char* end = owner.data() + last;
    const auto parsed = std::from_chars(first, end, pid);
    if (parsed.ec != std::errc() || parsed.ptr != end || pid <= 0)
        return false;
    const std::string ticks = startTicks(pid);
    return ticks.empty() || ticks != owner.substr(last + 1);
}

} // namespace ProcessIdentity
