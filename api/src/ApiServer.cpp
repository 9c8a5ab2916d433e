#include "api/ApiServer.h"

#include "ApiStore.h"
#include "WebAssets.h"
#include "corekit/Log.h"
#include "corekit/Unicode.h"
#include "engine/ComportManager.h"
#include "engine/EngineMessage.h"
#include "engine/PortEntry.h"
#include "engine/codec/PduCodec.h"
#include "mobparse/MobileToken.h"
#include "recstore/CADOException.h"

#include <atomic>
#include <charconv>
#include <functional>
#include <httplib.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Api {

namespace {

// The machine that drives the ports: every port of this daemon is on it.
std::string hostName() {
    // The buffer is zeroed and the call is given one byte less than its size, so the name is
    // terminated even where gethostname cuts a long one without writing the final zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

} // namespace

namespace {

using nlohmann::json;

// 10 MiB. The library refuses a larger body with 413, and the error handler in configure gives
// that answer its text.
constexpr std::size_t kMaxBodyBytes = 10 * 1024 * 1024;
// The limit is also spelled out in the error text of postMessages, so both have to change
// together; the same holds for kMaxListLimit and the texts of the list handlers.
constexpr std::size_t kMaxNumbers = 100000;
constexpr int kMaxListLimit = 1000;
constexpr int kDefaultListLimit = 100;
// Bounds the echo of bad input: with 250 unreadable numbers the error still says 250, but its
// invalid array lists the first 100.
constexpr std::size_t kMaxInvalidShown = 100;
constexpr std::size_t kInvalidShownChars = 40;
// An open event stream keeps its worker for as long as the client stays. The hub is built with its
// default of 16 clients, so 32 workers are left for other connections even when the streams are
// full; raising one number calls for a look at the other.
constexpr int kWorkerThreads = 48;

// Output texts come from modems and files; a malformed byte must not make a
// response fail.
std::string dump(const json& value) {
    // The indent of -1 keeps the JSON on one line and newlines inside strings are escaped, which
    // the event stream needs because a raw line break would end its data field. Non-ASCII text
    // stays as UTF-8, and the replace handler puts U+FFFD where the default handler would throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(dump(body), "application/json; charset=utf-8");
}

// Gives errors one shape, with invalid always present: an empty array unless the caller passes the
// offending values, so a client can read both fields without testing for them.
void sendError(httplib::Response& res, int status, const std::string& message,
               json invalid = json::array()) {
    sendJson(res, status, {{"error", message}, {"invalid", std::move(invalid)}});
}

// Empty texts stand for a value not recorded, and clients get null for them instead of an empty
// string.
json nullIfEmpty(const std::string& value) {
    return value.empty() ? json() : json(value);
}

json toJson(const QueueRow& row) {
    return {{"id", row.id},
            {"to", row.mobile},
            {"text", row.message},
            {"state", std::string(messageState(row))},
            {"delivery", row.delivery ? json(*row.delivery) : json()},
            {"port", row.comPort},
            {"send_count", row.sendCount},
            {"queued_at", nullIfEmpty(row.queuedAt)},
            {"sent_at", nullIfEmpty(row.sentAt)}};
}

constexpr const char* kListWindowError =
    "after_id and before_id must be numbers >= 0 and limit between 1 and 1000";

// A query parameter as a number in [min, max]; fallback when absent.
std::optional<long long> numberParam(const httplib::Request& req, const char* name,
                                     long long fallback, long long min, long long max) {
    // An absent parameter and a bad one stay apart: absent gives the fallback, while a present
    // value that does not fit gives nullopt, which the callers turn into 400. With limit allowed
    // from 1 to 1000, "50" gives 50, while "0", "1001" and an empty value all give nullopt.
    if (!req.has_param(name))
        return fallback;
    const std::string text = req.get_param_value(name);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12abc" is refused and not read as 12; a value too large
    // for long long is reported through ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

// The window of a record list: after_id forward, or before_id back, limit rows.
struct ListWindow {
    long long afterId = 0;
    std::optional<long long> beforeId;
    int limit = 0;
};

std::optional<ListWindow> listWindow(const httplib::Request& req) {
    const auto afterId = numberParam(req, "after_id", 0, 0, 1LL << 62);
    const auto limit = numberParam(req, "limit", kDefaultListLimit, 1, kMaxListLimit);
    const auto beforeId = numberParam(req, "before_id", 0, 0, 1LL << 62);
    if (!afterId || !limit || !beforeId)
        return std::nullopt;
    ListWindow window;
    window.afterId = *afterId;
    if (req.has_param("before_id"))
        window.beforeId = *beforeId;
    window.limit = static_cast<int>(*limit);
    return window;
}

// A page of records under key, with the ID to continue after when the page
// is full and runs forward.
json listPage(const char* key, json items, const ListWindow& window) {
    const bool full = items.size() == static_cast<std::size_t>(window.limit);
    const json next = full && !window.beforeId ? items.back()["id"] : json();
    return {{key, std::move(items)}, {"next_after_id", next}};
}

// Reads the first capture group of the route's pattern, so it may only be called from handlers
// whose pattern has one. The patterns let through at most 18 digits, which fit a long long; the
// nullopt path covers a pattern that is later widened.
std::optional<long long> pathId(const httplib::Request& req) {
    const std::string text = req.matches[1];
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Parts the engine sends a text in: it sends every text as UCS-2.
std::size_t partCount(const std::string& text) {
    // Counts UTF-16 code units, not characters or bytes: a character outside the basic plane, such
    // as most emoji, takes two.
    const std::size_t units = Common::utf8ToUtf16(text).size();
    if (units <= Engine::kSinglePduUnits)
        return 1;
    // Rounds up, so one unit beyond a full part costs another part. Texts that fit a single PDU
    // have already returned, since the split only starts above that size.
    return (units + Engine::kPartUnits - 1) / Engine::kPartUnits;
}

// These names are part of the API: they appear in the port list and in port_state events, and
// metrics compares against "running" to fill its gauge. A code without a name here shows as
// "unknown".
const char* portStateName(int code) {
    switch (code) {
    case 1:
        return "stopped";
    case 2:
        return "running";
    case 3:
        return "device_gone";
    case 4:
        return "open_failed";
    case 5:
        return "init_failed";
    case 6:
        return "not_registered";
    case 7:
        return "busy";
    case 8:
        return "retrying";
    default:
        return "unknown";
    }
}

std::string shown(const std::string& text) {
    if (text.size() <= kInvalidShownChars)
        return text;
    // The cut counts bytes, so it can fall inside a multi-byte character; dump then replaces the
    // broken remainder when the answer is written.
    return text.substr(0, kInvalidShownChars) + "…";
}

} // namespace

// State shared by the pool threads that run the handlers, the thread that delivers engine messages
// and the owner that calls start and stop. portStates is guarded by stateMutex and the hub has
// locking of its own. The server is declared after the hub and so destroyed before it, which
// matters because stream callbacks held by the server refer to the hub.
struct ApiServer::Impl {
    using Handler = void (Impl::*)(const httplib::Request&, httplib::Response&);
    // One endpoint in two spellings: path is the public form with {parameters} that routes() hands
    // out, pattern is the regular expression the server matches. They have to describe the same
    // URL, as nothing derives one from the other.
    struct Route {
        const char* method;
        const char* path;
        const char* pattern;
        Handler handler;
    };
    static const std::vector<Route>& routeTable();

    // store is built from the already moved-in options, not from the parameter. That works because
    // options is declared before store and members are initialised in declaration order; swapping
    // the two declarations would read strings not yet constructed.
    explicit Impl(ApiOptions o)
        : options(std::move(o)), store(options.databasePath, options.databasePassword) {}

    ApiOptions options;
    ApiStore store;
    EventHub hub;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int boundPort = 0;
    bool secure = false;
    // Noted by the socket callback in configure and used once in start. The library owns the
    // descriptor and closes it, so it must not be closed here; -1 means that no socket has been
    // created yet.
    int listenSocket = -1;
    std::mutex stateMutex;
    std::map<int, int> portStates; // last WM_PORT_STATE code per port

    void configure();
    bool authorised(const httplib::Request& req) const;
    void serveAsset(const httplib::Request& req, httplib::Response& res);

    void postMessages(const httplib::Request& req, httplib::Response& res);
    void getMessage(const httplib::Request& req, httplib::Response& res);
    void listMessages(const httplib::Request& req, httplib::Response& res);
    void stopMessage(const httplib::Request& req, httplib::Response& res);
    void resendMessage(const httplib::Request& req, httplib::Response& res);
    // Shared body of stopMessage and resendMessage, which exist separately because a route holds a
    // plain member pointer with no room for the flag. runPort does the same for startPort and
    // stopPort.
    void changeMessage(const httplib::Request& req, httplib::Response& res, bool stop);
    void listPorts(const httplib::Request& req, httplib::Response& res);
    void startPort(const httplib::Request& req, httplib::Response& res);
    void stopPort(const httplib::Request& req, httplib::Response& res);
    void runPort(const httplib::Request& req, httplib::Response& res, bool run);
    void listReplies(const httplib::Request& req, httplib::Response& res);
    void listReports(const httplib::Request& req, httplib::Response& res);
    void streamEvents(const httplib::Request& req, httplib::Response& res);
    void openApi(const httplib::Request& req, httplib::Response& res);
    void health(const httplib::Request& req, httplib::Response& res);
    void metrics(const httplib::Request& req, httplib::Response& res);

    json portJson(const PortCounters& counters);
    std::string portState(int port, const Engine::PortEntry* entry);
};

const std::vector<ApiServer::Impl::Route>& ApiServer::Impl::routeTable() {
    // The digit counts in the patterns are overflow limits: 18 digits fit a long long, and the 9
    // digits of a port fit the int that runPort casts to. A longer number does not match and ends
    // as 404. A new endpoint needs a row here, and configure and routes() then both pick it up.
    static const std::vector<Route> table{
        {"post", "/api/v1/messages", R"(/api/v1/messages)", &Impl::postMessages},
        {"get", "/api/v1/messages", R"(/api/v1/messages)", &Impl::listMessages},
        {"get", "/api/v1/messages/{id}", R"(/api/v1/messages/(\d{1,18}))", &Impl::getMessage},
        {"post", "/api/v1/messages/{id}/stop", R"(/api/v1/messages/(\d{1,18})/stop)",
         &Impl::stopMessage},
        {"post", "/api/v1/messages/{id}/resend", R"(/api/v1/messages/(\d{1,18})/resend)",
         &Impl::resendMessage},
        {"get", "/api/v1/ports", R"(/api/v1/ports)", &Impl::listPorts},
        {"post", "/api/v1/ports/{port}/start", R"(/api/v1/ports/(\d{1,9})/start)",
         &Impl::startPort},
        {"post", "/api/v1/ports/{port}/stop", R"(/api/v1/ports/(\d{1,9})/stop)", &Impl::stopPort},
        {"get", "/api/v1/replies", R"(/api/v1/replies)", &Impl::listReplies},
        {"get", "/api/v1/reports", R"(/api/v1/reports)", &Impl::listReports},
        {"get", "/api/v1/events", R"(/api/v1/events)", &Impl::streamEvents},
        {"get", "/api/v1/openapi.json", R"(/api/v1/openapi\.json)", &Impl::openApi},
        {"get", "/healthz", R"(/healthz)", &Impl::health},
        {"get", "/metrics", R"(/metrics)", &Impl::metrics},
    };
    return table;
}

void ApiServer::Impl::configure() {
    server->set_payload_max_length(kMaxBodyBytes);
    server->set_tcp_nodelay(true); // small answers go out at once, not after a delayed ACK
    // The library's listen socket: noted so its short accept queue can be
    // lengthened once bound (see start); address reuse as the library sets it.
    server->set_socket_options([this](int sock) {
        // Setting this callback replaces the library's default one, so address reuse has to be
        // requested here again. When the host resolves to several addresses the callback runs for
        // each socket tried; trying stops at the first that binds, so the last one noted is the
        // one in use.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket = sock;
    });
    // A connection occupies a pool thread even while it is idle, so these short limits in seconds
    // give threads back when a client stalls or keeps a connection open without using it.
    server->set_read_timeout(5, 0);
    server->set_write_timeout(5, 0);
    server->set_keep_alive_timeout(5);
    server->set_keep_alive_max_count(1000);
    // The library's pool type; it owns and joins its threads on stop.
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };

    // Runs before route matching. The API and /metrics need the token, while /healthz and the
    // console's files do not: "/index.html" passes without one, "/api/v1/ports" gets 401.
    // Returning Handled ends the request here, and Unhandled lets it go on to the routes.
    server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const bool open =
            req.path == "/healthz" || (req.path.rfind("/api/", 0) != 0 && req.path != "/metrics");
        if (open || authorised(req))
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("WWW-Authenticate", "Bearer");
        sendError(res, 401, "unauthorized");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Reached by any exception a handler lets out. Its text goes to the log only, and the client
    // gets the same 503 whatever was thrown; something not derived from std::exception is logged
    // as "unknown error".
    server->set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            Common::logMessage("API: " + req.method + " " + req.path + " failed: " + what,
                               Common::LogLevelError);
            sendError(res, 503, "database unavailable");
        });
    server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The library calls this for every error status, including those the handlers set
        // themselves. A body already there is a more precise answer from sendError and must be
        // kept; only the library's own bare errors, such as an unmatched path, get a text here.
        if (!res.body.empty())
            return;
        const char* message = res.status == 404   ? "not found"
                              : res.status == 413 ? "request body too large"
                              : res.status == 405 ? "method not allowed"
                                                  : "bad request";
        sendError(res, res.status, message);
    });

    for (const Route& route : routeTable()) {
        auto handler = [this, h = route.handler](const httplib::Request& req,
                                                 httplib::Response& res) { (this->*h)(req, res); };
        // Anything that is not "get" is registered as POST, so a table row with a third method
        // needs a branch of its own here.
        if (std::string_view(route.method) == "get")
            server->Get(route.pattern, handler);
        else
            server->Post(route.pattern, handler);
    }
    // Registered last on purpose: the library takes the first pattern that matches, and this one
    // also matches /healthz and /metrics. It accepts a single path segment, so files in
    // subdirectories are not reachable.
    server->Get(R"(/|/[A-Za-z0-9_.-]+)", [this](const httplib::Request& req,
                                                httplib::Response& res) { serveAsset(req, res); });
}

bool ApiServer::Impl::authorised(const httplib::Request& req) const {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view kScheme = "Bearer ";
    // The scheme is compared exactly, case included, and something must follow it. A missing
    // header reads as an empty string and fails on the size test, which also keeps the substr
    // below within bounds.
    if (header.size() <= kScheme.size() || header.compare(0, kScheme.size(), kScheme) != 0)
        return false;
    return tokensEqual(std::string_view(header).substr(kScheme.size()), options.token);
}

void ApiServer::Impl::serveAsset(const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.path == "/" ? "/index.html" : req.path;
    // Files are looked up by exact name in a table built into the program, and no path from the
    // request reaches the file system. The size comes from the table because the data may hold
    // zero bytes.
    for (std::size_t i = 0; i < kWebAssetCount; ++i) {
        const WebAsset& asset = kWebAssets[i];
        if (path == asset.path) {
            res.set_content(reinterpret_cast<const char*>(asset.data), asset.size,
                            asset.contentType);
            res.set_header("Content-Security-Policy",
                           "default-src 'self'; img-src 'self' data:; object-src 'none'; "
                           "frame-ancestors 'none'");
            res.set_header("X-Content-Type-Options", "nosniff");
            return;
        }
    }
    sendError(res, 404, "not found");
}

// Checks the whole request before it queues anything, so a single unreadable number rejects the
// call and no recipient is written. The cheap checks of shape and size come first, ahead of the
// database lookup for the port and the pass over up to 100000 numbers.
void ApiServer::Impl::postMessages(const httplib::Request& req, httplib::Response& res) {
    json body;
    try {
        body = json::parse(req.body);
    } catch (const json::exception& e) {
        sendError(res, 400, std::string("malformed JSON: ") + e.what());
        return;
    }
    if (!body.is_object()) {
        sendError(res, 400, "the body must be a JSON object");
        return;
    }
    const auto to = body.find("to");
    if (to == body.end() || !to->is_array() || to->empty()) {
        sendError(res, 400, "\"to\" must be a non-empty array of numbers");
        return;
    }
    if (to->size() > kMaxNumbers) {
        sendError(res, 400, "more than 100000 numbers");
        return;
    }
    const auto text = body.find("text");
    if (text == body.end() || !text->is_string() || text->get_ref<const std::string&>().empty()) {
        sendError(res, 400, "\"text\" must be a non-empty string");
        return;
    }
    // A reference into body, like the iterators before it, so body must stay unchanged until
    // queueMessages has returned.
    const std::string& message = text->get_ref<const std::string&>();
    if (partCount(message) > Engine::kMaxParts) {
        sendError(res, 400, "the text needs more than 255 parts");
        return;
    }
    int port = 0;
    if (const auto p = body.find("port"); p != body.end() && !p->is_null()) {
        // The range is tested as long long before the value is narrowed to int. JSON integers
        // above the signed range turn negative in that conversion and are refused too, as are
        // fractions such as 5.0 and quoted numbers.
        if (!p->is_number_integer() || p->get<long long>() < 0 || p->get<long long>() > 1000000) {
            sendError(res, 400, "\"port\" must be a port number, 0 for any port");
            return;
        }
        port = p->get<int>();
        // 0 means any port and names no row to look up, so only a specific port is checked. An
        // absent or null "port" counts as 0.
        if (port != 0 && !store.portConfigured(port)) {
            sendError(res, 400, "port " + std::to_string(port) + " is not configured");
            return;
        }
    }

    std::vector<std::string> numbers;
    numbers.reserve(to->size());
    json invalid = json::array();
    std::size_t invalidCount = 0;
    for (const json& item : *to) {
        std::string number;
        // The rules write their own form of the number into number, and that is what gets queued,
        // not the client's spelling. Items that are not strings count as invalid even when they
        // are numeric.
        if (item.is_string() && (*options.numbers)(item.get_ref<const std::string&>(), number)) {
            numbers.push_back(std::move(number));
            continue;
        }
        // The counter goes on past the display limit so that the message gives the true total.
        // Strings are shortened, other simple values are shown as they are, and arrays or objects
        // appear by type name only, which keeps a large nested item out of the answer.
        if (++invalidCount <= kMaxInvalidShown)
            invalid.push_back(item.is_string() ? json(shown(item.get_ref<const std::string&>()))
                              : item.is_primitive() ? item
                                                    : json(item.type_name()));
    }
    if (invalidCount > 0) {
        sendError(res, 400, std::to_string(invalidCount) + " number(s) cannot be read",
                  std::move(invalid));
        return;
    }
    const std::vector<long long> ids = store.queueMessages(numbers, message, port, options.userId);
    sendJson(res, 201, {{"ids", ids}});
}

void ApiServer::Impl::getMessage(const httplib::Request& req, httplib::Response& res) {
    const auto id = pathId(req);
    const auto row = id ? store.message(*id) : std::nullopt;
    if (!row) {
        sendError(res, 404, "no such message");
        return;
    }
    sendJson(res, 200, toJson(*row));
}

void ApiServer::Impl::listMessages(const httplib::Request& req, httplib::Response& res) {
    const std::string state = req.get_param_value("state");
    // Only -2 marks an unknown name. "sending" gives -1 because it has no DataType, yet it is a
    // valid filter, so a test for any negative value would wrongly refuse it.
    if (!state.empty() && dataTypeOfState(state) == -2) {
        sendError(res, 400, "state must be waiting, stopped, failed, sending or sent",
                  json::array({shown(state)}));
        return;
    }
    const auto afterId = numberParam(req, "after_id", 0, 0, 1LL << 62);
    const auto limit = numberParam(req, "limit", kDefaultListLimit, 1, kMaxListLimit);
    if (!afterId || !limit) {
        sendError(res, 400, "after_id must be a number >= 0 and limit between 1 and 1000");
        return;
    }
    json items = json::array();
    long long last = 0;
    for (const QueueRow& row : store.messages(state, *afterId, static_cast<int>(*limit))) {
        items.push_back(toJson(row));
        last = row.id;
    }
    // Worked out before items is moved into the answer. A full page gives its last id as the
    // cursor: with limit 100, 100 rows ending at id 250 give 250, while 99 rows give null. If the
    // full page was also the last one, the next call returns an empty list and null.
    const bool full = items.size() == static_cast<std::size_t>(*limit);
    sendJson(res, 200,
             {{"messages", std::move(items)}, {"next_after_id", full ? json(last) : json()}});
}

void ApiServer::Impl::stopMessage(const httplib::Request& req, httplib::Response& res) {
    changeMessage(req, res, true);
}

void ApiServer::Impl::resendMessage(const httplib::Request& req, httplib::Response& res) {
    changeMessage(req, res, false);
}

void ApiServer::Impl::changeMessage(const httplib::Request& req, httplib::Response& res,
                                    bool stop) {
    const auto id = pathId(req);
    // A missing id is settled first, so *id is only read where it exists. The store decides
    // whether the state allows the change, and a refusal comes back as Conflict and becomes 409.
    const ChangeResult result = !id    ? ChangeResult::NotFound
                                : stop ? store.stopMessage(*id)
                                       : store.resendMessage(*id);
    if (result == ChangeResult::NotFound) {
        sendError(res, 404, "no such message");
        return;
    }
    if (result == ChangeResult::Conflict) {
        sendError(res, 409,
                  stop ? "only a waiting message can be stopped"
                       : "only a stopped, failed or sent message can be resent");
        return;
    }
    sendJson(res, 200, toJson(*store.message(*id)));
}

std::string ApiServer::Impl::portState(int port, const Engine::PortEntry* entry) {
    {
        std::lock_guard lock(stateMutex);
        // The last state the engine reported wins over the entry's flags, as it can tell apart
        // cases such as "busy" or "init_failed" that the flags cannot. The flags only serve until
        // a first report for the port has arrived.
        if (const auto found = portStates.find(port); found != portStates.end())
            return portStateName(found->second);
    }
    // A port unknown to the engine and one whose entry has no thread look the same to a client.
    if (entry == nullptr || entry->thread.load() == nullptr)
        return "unbound";
    return entry->runFlag.load() != 0 ? "running" : "stopped";
}

json ApiServer::Impl::portJson(const PortCounters& counters) {
    // The manager may be absent and the port may have no entry; both are normal. The values then
    // come from the stored counters, and signal and operator stay null.
    const Engine::ComportManager* manager = Engine::ComportManager::getSingletonPtr();
    const Engine::PortEntry* entry = manager ? manager->findPortEntry(counters.port) : nullptr;
    // Signal and operator once the port's link has read its modem's health.
    json signal;
    json operatorName;
    if (entry) {
        const Engine::HealthNotice health = entry->health();
        // A strength of 0 is taken as not yet read and leaves signal null, which also makes
        // metrics skip the port's signal line.
        if (health.dbm() != 0)
            signal = health.dbm();
        if (!health.operatorName.empty())
            operatorName = health.operatorName;
    }
    return {{"port", counters.port},
            {"host", hostName()},
            {"mobile", entry ? entry->mobileNo() : counters.mobileNo},
            {"state", portState(counters.port, entry)},
            {"speed", entry ? entry->speed.load() : counters.speed},
            {"success", entry ? entry->successCount.load() : counters.success},
            {"failed", entry ? entry->failCount.load() : counters.fail},
            {"signal", signal},
            {"operator", operatorName}};
}

void ApiServer::Impl::listPorts(const httplib::Request&, httplib::Response& res) {
    json ports = json::array();
    for (const PortCounters& counters : store.ports())
        ports.push_back(portJson(counters));
    sendJson(res, 200, {{"ports", std::move(ports)}});
}

void ApiServer::Impl::startPort(const httplib::Request& req, httplib::Response& res) {
    runPort(req, res, true);
}

void ApiServer::Impl::stopPort(const httplib::Request& req, httplib::Response& res) {
    runPort(req, res, false);
}

void ApiServer::Impl::runPort(const httplib::Request& req, httplib::Response& res, bool run) {
    const auto port = pathId(req);
    Engine::ComportManager* manager = Engine::ComportManager::getSingletonPtr();
    Engine::PortEntry* entry =
        port && manager ? manager->findPortEntry(static_cast<int>(*port)) : nullptr;
    // Covers three cases with one answer: an unreadable number, no manager and a port without an
    // entry.
    if (entry == nullptr) {
        sendError(res, 404, "no such port");
        return;
    }
    if (!Engine::ComportManager::requestRun(*entry, run)) {
        sendError(res, 409, "the port has no worker yet");
        return;
    }
    // 202 and "requested" say that the wish was passed on, not that the port has already changed;
    // its state is read through the port list or the port_state events.
    sendJson(res, 202, {{"port", entry->portNumber}, {"requested", run ? "start" : "stop"}});
}

void ApiServer::Impl::listReplies(const httplib::Request& req, httplib::Response& res) {
    const std::optional<ListWindow> window = listWindow(req);
    if (!window) {
        sendError(res, 400, kListWindowError);
        return;
    }
    json items = json::array();
    for (const ReplyRow& row : store.replies(window->afterId, window->beforeId, window->limit))
        items.push_back({{"id", row.id},
                         {"from", row.mobile},
                         {"text", row.message},
                         {"received_at", nullIfEmpty(row.receivedAt)},
                         {"sim", nullIfEmpty(row.bandMobile)}});
    sendJson(res, 200, listPage("replies", std::move(items), *window));
}

void ApiServer::Impl::listReports(const httplib::Request& req, httplib::Response& res) {
    const std::optional<ListWindow> window = listWindow(req);
    if (!window) {
        sendError(res, 400, kListWindowError);
        return;
    }
    json items = json::array();
    for (const ReportRow& row : store.reports(window->afterId, window->beforeId, window->limit))
        items.push_back({{"id", row.id},
                         {"to", row.mobile},
                         {"status", row.status},
                         {"received_at", nullIfEmpty(row.receivedAt)}});
    sendJson(res, 200, listPage("reports", std::move(items), *window));
}

void ApiServer::Impl::streamEvents(const httplib::Request&, httplib::Response& res) {
    // The hub refuses with null both at its client limit and once it is closed, so the same 503
    // also answers requests that arrive during shutdown.
    auto subscription = hub.subscribe();
    if (!subscription) {
        sendError(res, 503, "too many event stream clients");
        return;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Accel-Buffering", "no");
    // Held by shared_ptr because the callback is a const lambda that the library may copy; the
    // count has to survive from one call to the next.
    auto idleRounds = std::make_shared<int>(0);
    res.set_chunked_content_provider(
        "text/event-stream",
        [subscription, idleRounds](std::size_t, httplib::DataSink& sink) {
            std::string out;
            // Asked before the next event is taken, so the client learns of the gap ahead of the
            // events that follow it.
            if (const auto lost = subscription->takeLost(); lost > 0)
                out += "event: lost\ndata: {\"count\":" + std::to_string(lost) + "}\n\n";
            if (auto event = subscription->next(std::chrono::milliseconds(1000))) {
                out += "id: " + std::to_string(event->id) + "\nevent: " + event->name +
                       "\ndata: " + event->data + "\n\n";
                *idleRounds = 0;
            } else if (subscription->closed()) {
                sink.done();
                return true;
            } else if (++*idleRounds >= 15) {
                out += ": keep-alive\n\n"; // finds clients that went away
                *idleRounds = 0;
            }
            // With nothing to send, the state of the socket decides whether to go on. Returning
            // false, here or from a failed write, ends the stream.
            if (out.empty())
                return sink.is_writable();
            return sink.write(out.data(), out.size());
        },
        [this, subscription](bool) { hub.unsubscribe(subscription); });
}

void ApiServer::Impl::openApi(const httplib::Request&, httplib::Response& res) {
    res.set_content(openApiDocument(), "application/json; charset=utf-8");
}

void ApiServer::Impl::health(const httplib::Request&, httplib::Response& res) {
    sendJson(res, 200, {{"status", "ok"}});
}

void ApiServer::Impl::metrics(const httplib::Request&, httplib::Response& res) {
    std::ostringstream out;
    out << "# HELP ostrel_queue_messages Queued messages by state.\n"
           "# TYPE ostrel_queue_messages gauge\n";
    for (const auto& [state, count] : store.queueDepth())
        out << "ostrel_queue_messages{state=\"" << state << "\"} " << count << "\n";
    // The ports are read once and reused for all port metrics, so the values in one answer belong
    // together. The separate loops are needed because the text format wants the samples of one
    // metric to stand together under its HELP and TYPE lines.
    std::vector<json> ports;
    for (const PortCounters& counters : store.ports())
        ports.push_back(portJson(counters));
    out << "# HELP ostrel_port_sent_total Messages sent by the port.\n"
           "# TYPE ostrel_port_sent_total counter\n";
    for (const json& p : ports)
        out << "ostrel_port_sent_total{port=\"" << p["port"] << "\"} " << p["success"] << "\n";
    out << "# HELP ostrel_port_failed_total Messages the port failed to send.\n"
           "# TYPE ostrel_port_failed_total counter\n";
    for (const json& p : ports)
        out << "ostrel_port_failed_total{port=\"" << p["port"] << "\"} " << p["failed"] << "\n";
    out << "# HELP ostrel_port_running Whether the port is running (1) or not (0).\n"
           "# TYPE ostrel_port_running gauge\n";
    for (const json& p : ports)
        out << "ostrel_port_running{port=\"" << p["port"] << "\"} "
            << (p["state"] == "running" ? 1 : 0) << "\n";
    out << "# HELP ostrel_port_signal_dbm Signal strength of the port's modem, when known.\n"
           "# TYPE ostrel_port_signal_dbm gauge\n";
    for (const json& p : ports)
        if (p["signal"].is_number())
            out << "ostrel_port_signal_dbm{port=\"" << p["port"] << "\"} " << p["signal"] << "\n";
    out << "# HELP ostrel_replies_total Received replies stored.\n"
           "# TYPE ostrel_replies_total counter\n"
        << "ostrel_replies_total " << store.replyCount() << "\n";
    out << "# HELP ostrel_reports_total Delivery reports stored.\n"
           "# TYPE ostrel_reports_total counter\n"
        << "ostrel_reports_total " << store.reportCount() << "\n";
    out << "# HELP ostrel_event_clients Clients on the live event stream.\n"
           "# TYPE ostrel_event_clients gauge\n"
        << "ostrel_event_clients " << hub.clientCount() << "\n";
    res.set_content(out.str(), "text/plain; version=0.0.4; charset=utf-8");
}

ApiServer::ApiServer(ApiOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    // postMessages calls the number rules through this pointer without testing it, so a null one
    // is refused at construction. The caller keeps ownership and must keep the rules alive as long
    // as the server.
    if (impl_->options.numbers == nullptr)
        throw std::invalid_argument("ApiServer needs the number rules");
    if (impl_->options.token.empty())
        throw std::invalid_argument("ApiServer needs a token");
}

ApiServer::~ApiServer() {
    stop();
}

void ApiServer::start() {
    Impl& d = *impl_;
    // One file alone already asks for TLS, so a half-finished setup fails with a clear message
    // instead of quietly serving plain HTTP.
    const bool wantTls = !d.options.certFile.empty() || !d.options.keyFile.empty();
    if (wantTls) {
        if (d.options.certFile.empty() || d.options.keyFile.empty())
            throw std::runtime_error("HTTPS needs both HttpsCertFile and HttpsKeyFile");
        auto secure = std::make_unique<httplib::SSLServer>(d.options.certFile.c_str(),
                                                           d.options.keyFile.c_str());
        // The library's constructor does not throw on a bad certificate or key; the failure only
        // shows through is_valid.
        if (!secure->is_valid())
            throw std::runtime_error("the certificate or key for HTTPS cannot be loaded");
        d.server = std::move(secure);
        d.secure = true;
    } else {
        d.server = std::make_unique<httplib::Server>();
    }
    // Has to come before binding, because the socket callback runs when the library creates the
    // socket, and the listen call below relies on the descriptor it noted.
    d.configure();
    if (d.options.port == 0) {
        // The system picks the port and the library returns it, or a negative value on failure.
        // port() is how the caller learns the number.
        d.boundPort = d.server->bind_to_any_port(d.options.host);
        if (d.boundPort <= 0)
            throw std::runtime_error("cannot listen on " + d.options.host);
    } else {
        if (!d.server->bind_to_port(d.options.host, d.options.port))
            throw std::runtime_error("cannot listen on " + d.options.host + ":" +
                                     std::to_string(d.options.port));
        d.boundPort = d.options.port;
    }
    // The library listens with a queue of 5; many clients connecting at once
    // would find it full and wait for retransmissions. Listening again on the
    // bound socket only changes the queue's length.
    if (d.listenSocket >= 0 && ::listen(d.listenSocket, SOMAXCONN) != 0)
        Common::logMessage("API: the accept queue stays short", Common::LogLevelWarning);
    // Serving blocks in this thread until stop. It refers to the Impl, which outlives it because
    // the destructor calls stop, and stop joins, before impl_ is released. Binding errors were
    // already thrown to the caller above.
    d.thread = std::thread([&d] { d.server->listen_after_bind(); });
}

void ApiServer::stop() {
    Impl& d = *impl_;
    // Comes first so that open streams see a closed hub and finish; the serving thread ends only
    // after its pool threads do, and the join below waits for that.
    d.hub.close();
    // start may never have run or may have thrown early, so server can be null and the thread not
    // joinable. The same tests let the destructor call stop again after an explicit stop.
    if (d.server)
        d.server->stop();
    if (d.thread.joinable())
        d.thread.join();
}

int ApiServer::port() const {
    return impl_->boundPort;
}
bool ApiServer::tls() const {
    return impl_->secure;
}
EventHub& ApiServer::events() {
    return impl_->hub;
}

void ApiServer::onEngineMessage(const Engine::EngineMessage& message) {
    Impl& d = *impl_;
    // Messages without an entry carry port 0.
    const int port = message.entry ? message.entry->portNumber : 0;
    switch (message.id) {
    case Engine::WM_SMS_SENT:
    case Engine::WM_SMS_FAILED:
        // The payload accessor gives null when the message holds no such data, and then no event
        // goes out; the other cases do the same. The JSON is built here, so the hub gets finished
        // text and no pointer into the message.
        if (const DataMag::SmsInfoData* sms = message.sms())
            d.hub.publish(message.id == Engine::WM_SMS_SENT ? "sent" : "failed",
                          dump({{"id", sms->ID}, {"to", sms->Mobile}, {"port", port}}));
        break;
    case Engine::WM_STATUS_REPORT:
        if (const DataMag::SmsStatus* status = message.status())
            d.hub.publish("report", dump({{"to", status->Mobile},
                                          {"status", status->Status},
                                          {"received_at", status->ReceiveTime.toString()}}));
        break;
    case Engine::WM_REPLY_RECEIVED:
        if (const DataMag::ReplyMessage* reply = message.reply())
            d.hub.publish("reply", dump({{"from", reply->Mobile},
                                         {"text", reply->Message},
                                         {"received_at", reply->ReceiveTime.toString()},
                                         {"port", port}}));
        break;
    case Engine::WM_PORT_STATE: {
        const int code = static_cast<int>(message.wParam);
        {
            std::lock_guard lock(d.stateMutex);
            // Stored before the event is published, so a client that reacts to the event by
            // listing the ports finds the new state. The lock is released first, which keeps
            // stateMutex from being held while the hub takes its own locks.
            d.portStates[port] = code;
        }
        d.hub.publish("port_state",
                      dump({{"port", port}, {"state", portStateName(code)}, {"code", code}}));
        break;
    }
    default:
        break;
    }
}

std::vector<RouteInfo> ApiServer::routes() {
    // Copies only the method and the public path out of the table; the patterns and handlers stay
    // private to Impl.
    std::vector<RouteInfo> all;
    for (const Impl::Route& route : Impl::routeTable())
        all.push_back({route.method, route.path});
    return all;
}

} // namespace Api
