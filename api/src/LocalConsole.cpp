/*
 * Turns a listen address into a URL that can be opened on this machine, or gives nothing when the
 * address is not local or nobody answers there. The address is first made connectable, then tried
 * with a short TCP connect.
 */
#include "api/LocalConsole.h"

#include "api/ApiServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Api {

namespace {

// True when a TCP connection to the loopback address and port opens within
// a short wait (a local listener answers at once).
bool accepts(const std::string& host, int port) {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in);
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
               inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        family = AF_INET6;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in6);
    } else {
        return false;
    }
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool open = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    // A non-blocking connect may still be under way. The socket turns writable on success and on
    // failure alike, so SO_ERROR decides; after 300 ms without an answer the port counts as
    // closed.
    if (!open && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        open = poll(&waiting, 1, 300) == 1 &&
               getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    close(fd);
    return open;
}

bool isLocal(const std::string& host) {
    return host == "127.0.0.1" || host == "::1" || host == "localhost" || host == "0.0.0.0" ||
           host == "::" || host.rfind("127.", 0) == 0;
}

} // namespace

std::optional<std::string> localConsoleUrl(std::string_view listen, bool https) {
    std::string host;
    int port = 0;
    if (listen.empty() || !parseListenAddress(listen, host, port) || port == 0 || !isLocal(host))
        return std::nullopt;
    // A wildcard address is for listening, not a destination, and accepts() parses numeric
    // addresses only, so localhost is replaced as well.
    if (host == "0.0.0.0" || host == "localhost")
        host = "127.0.0.1";
    else if (host == "::")
        host = "::1";
    if (!accepts(host, port))
        return std::nullopt;
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(https ? "https://" : "http://") + shownHost + ":" + std::to_string(port) +
           "/";
}

} // namespace Api
