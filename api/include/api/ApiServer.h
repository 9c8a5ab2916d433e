#pragma once

#include "api/EventHub.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
struct EngineMessage;
}
namespace Mp {
class MobileToken;
}

namespace Api {

struct ApiOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0: any free port (see ApiServer::port)
    std::string token;
    std::string certFile; // both set: HTTPS
    std::string keyFile;
    std::string databasePath;
    std::string databasePassword;
    const Mp::MobileToken* numbers = nullptr; // the number rules; required
    std::string userId = "Admin";             // the sender written into queued rows
};

// A route as the OpenAPI description names it.
struct RouteInfo {
    std::string method; // lower case, as OpenAPI writes it
    std::string path;   // with {parameters}
    bool operator==(const RouteInfo&) const = default;
};

// The HTTP API and web console of the daemon: JSON endpoints over the queue,
// the ports and the received records, a live event stream fed from the
// engine's messages, metrics and the console's files.
class ApiServer {
public:
    explicit ApiServer(ApiOptions options);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Binds and starts serving on a thread of its own; throws std::runtime_error
    // saying why when the address cannot be bound or the TLS files do not load.
    void start();
    // Ends the event streams and the server, and joins its thread.
    void stop();
    int port() const;
    bool tls() const;

    // Called by the engine's sink for each message; never blocks on a client.
    void onEngineMessage(const Engine::EngineMessage& message);
    EventHub& events();

    // Every route the server answers under /api/v1, /healthz and /metrics.
    static std::vector<RouteInfo> routes();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The OpenAPI 3 description served at /api/v1/openapi.json.
const std::string& openApiDocument();

// A new 128-bit token as 32 hex digits from the kernel's random source;
// throws std::runtime_error when none can be read.
std::string generateToken();
// Compares in time that depends only on the lengths, not on where they differ.
bool tokensEqual(std::string_view given, std::string_view expected);
// "ADDR:PORT", ":PORT" or "PORT" (address 127.0.0.1); false when malformed.
bool parseListenAddress(std::string_view text, std::string& host, int& port);

} // namespace Api
