// The HTTP API over a real socket, on a real database, with simulated modems.

#include "ApiFixture.h"

#include <regex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

class ApiTest : public ApiFixture {};

// Reads an event stream until count events of the name came or the time is up.
class EventReader {
public:
    EventReader(int port, std::string name, std::size_t count) : name_(std::move(name)) {
        thread_ = std::thread([this, port, count] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(120, 0);
            c.Get("/api/v1/events",
                  {{"Authorization", std::string("Bearer ") + ApiFixture::kToken}},
                  [&](const char* data, std::size_t length) {
                      std::lock_guard lock(mutex_);
                      buffer_.append(data, length);
                      std::size_t end = 0;
                      while ((end = buffer_.find("\n\n")) != std::string::npos) {
                          parse(buffer_.substr(0, end));
                          buffer_.erase(0, end + 2);
                      }
                      changed_.notify_all();
                      return events_.size() < count;
                  });
            std::lock_guard lock(mutex_);
            finished_ = true;
            changed_.notify_all();
        });
    }
    ~EventReader() { thread_.join(); }

    std::vector<json> wait(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return events_.size() >= count || finished_; });
        return events_;
    }

private:
    void parse(const std::string& block) {
        std::string name;
        std::string data;
        std::istringstream lines(block);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("event: ", 0) == 0)
                name = line.substr(7);
            else if (line.rfind("data: ", 0) == 0)
                data = line.substr(6);
        }
        if (name == name_)
            events_.push_back(json::parse(data));
    }

    std::string name_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string buffer_;
    std::vector<json> events_;
    bool finished_ = false;
    std::thread thread_;
};

TEST_F(ApiTest, QueuesAThousandNumbersInOneRequestAndTwoPortsSendEachOnceWithAnEventEach) {
    auto& first = addSimulatedPort(1);
    auto& second = addSimulatedPort(2);
    startApi();
    startTeeWorkers();

    // The tokenizer's written forms: plain, +86, 0086, 86, grouped.
    json to = json::array();
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        const std::string plain = std::to_string(13800000000LL + i);
        expected.push_back(plain);
        switch (i % 5) {
        case 0:
            to.push_back(plain);
            break;
        case 1:
            to.push_back("+86" + plain);
            break;
        case 2:
            to.push_back("0086" + plain);
            break;
        case 3:
            to.push_back(plain.substr(0, 3) + " " + plain.substr(3, 4) + " " + plain.substr(7));
            break;
        default:
            to.push_back(plain.substr(0, 3) + "-" + plain.substr(3, 4) + "-" + plain.substr(7));
        }
    }
    EventReader sent(api_->port(), "sent", 1000);
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_PORT_BOUND, 2, 30s));
    // The stream is open once the hub counts the client.
    for (int i = 0; i < 300 && api_->events().clientCount() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(api_->events().clientCount(), 1u);

    auto res = post("/api/v1/messages", json{{"to", to}, {"text", "接口群发"}}.dump());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    const auto ids = body(res)["ids"].get<std::vector<long long>>();
    ASSERT_EQ(ids.size(), 1000u);

    run(1);
    run(2);
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_SMS_SENT, 1000, 300s))
        << sink_.count(Engine::WM_SMS_SENT);
    settle(1);
    settle(2);

    const auto rows = queueRows();
    ASSERT_EQ(rows.size(), 1000u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, ids[i]);
        EXPECT_EQ(rows[i].mobile, expected[i]);
        EXPECT_EQ(rows[i].dataType, 3);
        EXPECT_EQ(rows[i].sendCount, 1);
    }
    EXPECT_EQ(first.acceptedPdus().size() + second.acceptedPdus().size(), 1000u);
    EXPECT_GT(first.acceptedPdus().size(), 0u);
    EXPECT_GT(second.acceptedPdus().size(), 0u);

    const auto events = sent.wait(1000, 60s);
    std::set<long long> eventIds;
    for (const json& event : events)
        eventIds.insert(event["id"].get<long long>());
    EXPECT_EQ(events.size(), 1000u);
    EXPECT_EQ(eventIds, std::set<long long>(ids.begin(), ids.end()));

    auto one = get("/api/v1/messages/" + std::to_string(ids[3]));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->status, 200);
    const json message = body(one);
    EXPECT_EQ(message["to"], expected[3]);
    EXPECT_EQ(message["text"], "接口群发");
    EXPECT_EQ(message["state"], "sent");
    EXPECT_EQ(message["delivery"], "pending"); // sent, the simulator sends no report here
    EXPECT_EQ(message["send_count"], 1);
    EXPECT_FALSE(message["sent_at"].is_null());
}

TEST_F(ApiTest, EveryRejectedRequestAnswersItsCodeAndQueuesNothing) {
    addPortRow(1, 100);
    startApi();
    json many = json::array();
    for (int i = 0; i < 100001; ++i)
        many.push_back("13800138000");
    const std::string tooLongText(67 * 255 + 1, 'a');
    const std::string hugeNumber(10000, '1');
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    const std::vector<Case> cases{
        {"malformed JSON", R"({"to": ["13800138000"], "text": )", 400},
        {"not an object", R"(["13800138000"])", 400},
        {"no numbers", R"({"text": "hi"})", 400},
        {"empty numbers", R"({"to": [], "text": "hi"})", 400},
        {"numbers not an array", R"({"to": "13800138000", "text": "hi"})", 400},
        {"a number as JSON number", R"({"to": [13800138000], "text": "hi"})", 400},
        {"one unreadable number", R"({"to": ["13800138000", "12345"], "text": "hi"})", 400},
        {"a 10000-digit number", json{{"to", {"13800138000", hugeNumber}}, {"text", "hi"}}.dump(),
         400},
        {"empty text", R"({"to": ["13800138000"], "text": ""})", 400},
        {"text not a string", R"({"to": ["13800138000"], "text": 5})", 400},
        {"text over 255 parts", json{{"to", {"13800138000"}}, {"text", tooLongText}}.dump(), 400},
        {"invalid UTF-8", "{\"to\": [\"13800138000\"], \"text\": \"\xff\xfe bad\"}", 400},
        {"port as text", R"({"to": ["13800138000"], "text": "hi", "port": "1"})", 400},
        {"port not configured", R"({"to": ["13800138000"], "text": "hi", "port": 9})", 400},
        {"more than 100000 numbers", json{{"to", many}, {"text", "hi"}}.dump(), 400},
        {"body over 10 MB",
         json{{"to", {"13800138000"}}, {"text", std::string(11 << 20, 'a')}}.dump(), 413},
    };
    for (const Case& c : cases) {
        auto res = post("/api/v1/messages", c.body);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        if (c.status == 400) {
            const json answer = body(res);
            EXPECT_TRUE(answer["error"].is_string()) << c.what;
            EXPECT_TRUE(answer["invalid"].is_array()) << c.what;
        }
    }
    EXPECT_EQ(queuedCount(), 0);

    // The unreadable numbers are named, a long one cut short.
    auto res = post("/api/v1/messages",
                    json{{"to", {"13800138000", "12345", hugeNumber}}, {"text", "hi"}}.dump());
    ASSERT_TRUE(res);
    const json invalid = body(res)["invalid"];
    ASSERT_EQ(invalid.size(), 2u);
    EXPECT_EQ(invalid[0], "12345");
    EXPECT_LT(invalid[1].get<std::string>().size(), 100u);

    // The other endpoints' errors.
    const std::vector<std::pair<std::string, int>> gets{
        {"/api/v1/messages/999999", 404},
        {"/api/v1/messages?limit=1001", 400},
        {"/api/v1/messages?limit=0", 400},
        {"/api/v1/messages?after_id=x", 400},
        {"/api/v1/messages?state=lost", 400},
        {"/api/v1/replies?limit=5000", 400},
        {"/api/v1/reports?after_id=-1", 400},
        {"/api/v1/nothing", 404},
        {"/api/v1/messages/99999999999999999999", 404},
    };
    for (const auto& [path, status] : gets) {
        auto answer = get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, status) << path;
    }
    for (const std::string path : {"/api/v1/messages/999999/stop", "/api/v1/messages/999999/resend",
                                   "/api/v1/ports/9/start", "/api/v1/ports/9/stop"}) {
        auto answer = post(path, "");
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
    }
    EXPECT_EQ(queuedCount(), 0);
}

TEST_F(ApiTest, RequestsWithoutTheRightTokenGet401AndChangeNothing) {
    startApi();
    const std::string wrongSameLength(std::string(kToken).size(), 'x');
    const std::vector<httplib::Headers> wrong{
        {},
        {{"Authorization", "Bearer " + wrongSameLength}},
        {{"Authorization", std::string("Bearer ") + kToken + "0"}},
        {{"Authorization", "Bearer "}},
        {{"Authorization", std::string("Basic ") + kToken}},
        {{"Authorization", std::string(kToken)}},
    };
    for (const auto& headers : wrong) {
        auto c = client(false);
        for (const char* path : {"/api/v1/ports", "/api/v1/messages", "/api/v1/events", "/metrics",
                                 "/api/v1/openapi.json"}) {
            auto res = c.Get(path, headers);
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(res->status, 401) << path;
        }
        auto res = c.Post("/api/v1/messages", headers, R"({"to":["13800138000"],"text":"x"})",
                          "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401);
    }
    EXPECT_EQ(queuedCount(), 0);

    // Health and the console's own files need no token.
    auto c = client(false);
    auto health = c.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<script src=\"app.js\">"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    auto script = c.Get("/app.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->body.find("innerHTML"), std::string::npos);
}

TEST_F(ApiTest, StopResendAndKeysetPagingFollowTheQueueRules) {
    addPortRow(1, 100);
    startApi();
    auto res =
        post("/api/v1/messages",
             R"({"to":["13800000001","13800000002","13800000003","13800000004","13800000005"],
                        "text":"排队","port":1})");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201);
    const auto ids = body(res)["ids"].get<std::vector<long long>>();
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(queueRows()[0].comPort, 1);

    const std::string one = "/api/v1/messages/" + std::to_string(ids[1]);
    struct Step {
        const char* action;
        int status;
        const char* state;
    };
    for (const Step& step : {Step{"/stop", 200, "stopped"}, Step{"/stop", 409, "stopped"},
                             Step{"/resend", 200, "waiting"}, Step{"/resend", 409, "waiting"}}) {
        auto answer = post(one + step.action, "");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, step.status) << step.action;
        EXPECT_EQ(body(get(one))["state"], step.state) << step.action;
    }
    exec("UPDATE SmsQueueData SET DataType = 2 WHERE ID = " + std::to_string(ids[2]));
    EXPECT_EQ(post("/api/v1/messages/" + std::to_string(ids[2]) + "/resend", "")->status, 200);
    ASSERT_EQ(post("/api/v1/messages/" + std::to_string(ids[4]) + "/stop", "")->status, 200);

    // Pages of two in ID order, then the last page says there is no next.
    std::vector<long long> seen;
    std::string next = "0";
    for (int page = 0; page < 5 && !next.empty(); ++page) {
        const json answer = body(get("/api/v1/messages?limit=2&after_id=" + next));
        for (const json& m : answer["messages"])
            seen.push_back(m["id"].get<long long>());
        next = answer["next_after_id"].is_null() ? "" : answer["next_after_id"].dump();
    }
    EXPECT_EQ(seen, ids);
    const json stopped = body(get("/api/v1/messages?state=stopped"));
    ASSERT_EQ(stopped["messages"].size(), 1u);
    EXPECT_EQ(stopped["messages"][0]["id"], ids[4]);
    EXPECT_EQ(body(get("/api/v1/messages?state=waiting"))["messages"].size(), 4u);
    EXPECT_EQ(body(get("/api/v1/messages?state=sending"))["messages"].size(), 0u);
}

TEST_F(ApiTest, PortsAreListedAndStartAndStopThroughTheApi) {
    addSimulatedPort(1);
    startApi();
    startTeeWorkers();
    const auto state = [&] { return body(get("/api/v1/ports"))["ports"][0]["state"]; };
    const json ports = body(get("/api/v1/ports"));
    ASSERT_EQ(ports["ports"].size(), 1u);
    EXPECT_EQ(ports["ports"][0]["port"], 1);
    EXPECT_EQ(ports["ports"][0]["success"], 0);
    EXPECT_TRUE(ports["ports"][0]["signal"].is_null());
    EXPECT_EQ(state(), "stopped");

    EXPECT_EQ(post("/api/v1/ports/1/start", "")->status, 202);
    ASSERT_TRUE(waitForStates(1, 1));
    EXPECT_EQ(state(), "running");
    EXPECT_EQ(post("/api/v1/ports/1/stop", "")->status, 202);
    ASSERT_TRUE(waitForStates(1, 2));
    EXPECT_EQ(state(), "stopped");
}

// Prometheus' text format: comment lines, then name{labels} value per line.
std::map<std::string, double> parsePrometheus(const std::string& text) {
    static const std::regex sample(
        R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="[^"\\]*"(,[a-zA-Z_][a-zA-Z0-9_]*="[^"\\]*")*)?\})? (-?[0-9.eE+]+|NaN|\+Inf|-Inf)$)");
    static const std::regex type(
        R"(^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped)$)");
    std::map<std::string, double> samples;
    std::set<std::string> typed;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (line.rfind("# HELP ", 0) == 0)
            continue;
        if (std::regex_match(line, m, type)) {
            EXPECT_TRUE(typed.insert(m[1]).second) << "TYPE twice: " << line;
            continue;
        }
        if (!std::regex_match(line, m, sample)) {
            ADD_FAILURE() << "not a sample line: " << line;
            continue;
        }
        EXPECT_TRUE(typed.count(m[1])) << "sample before its TYPE: " << line;
        samples[m[1].str() + m[2].str()] = std::stod(m[5]);
    }
    return samples;
}

TEST_F(ApiTest, MetricsAreValidPrometheusTextWithQueueAndPortFigures) {
    addPortRow(1, 100);
    addPortRow(2, 100);
    startApi();
    ASSERT_EQ(post("/api/v1/messages", R"({"to":["13800000001","13800000002","13800000003"],
                                           "text":"m"})")
                  ->status,
              201);
    exec("UPDATE SmsQueueData SET DataType = 2 WHERE ID = 1");
    exec("UPDATE ComPort SET SuccessCount = 7, FailCount = 2 WHERE \"Index\" = 2");
    exec("INSERT INTO ReceiveMsgData (Mobile, Message) VALUES ('13800000001', 'ok')");

    auto res = get("/metrics");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    const auto samples = parsePrometheus(res->body);
    EXPECT_EQ(samples.at("ostrel_queue_messages{state=\"waiting\"}"), 2);
    EXPECT_EQ(samples.at("ostrel_queue_messages{state=\"failed\"}"), 1);
    EXPECT_EQ(samples.at("ostrel_queue_messages{state=\"sent\"}"), 0);
    EXPECT_EQ(samples.at("ostrel_port_sent_total{port=\"2\"}"), 7);
    EXPECT_EQ(samples.at("ostrel_port_failed_total{port=\"2\"}"), 2);
    EXPECT_EQ(samples.at("ostrel_port_sent_total{port=\"1\"}"), 0);
    EXPECT_EQ(samples.at("ostrel_replies_total"), 1);
}

TEST_F(ApiTest, RepliesAndReportsArePagedByIdAndTheirTextsComeBackAsStored) {
    startApi();
    exec("INSERT INTO ReceiveMsgData (Mobile, Message, ReceiveTime, BandMobile) VALUES "
         "('13800000001', '收到', '2026-12-18 10:00:00', '13900000000'), "
         "('13800000002', 'second', '2026-12-18 10:01:00', ''), "
         "('13800000003', '<b>third</b>', '2026-12-18 10:02:00', '')");
    exec("INSERT INTO SmsStatus (Mobile, Status, ReceiveTime) VALUES "
         "('13800000001', '00', '2026-12-18 10:00:05')");
    const json page = body(get("/api/v1/replies?limit=2"));
    ASSERT_EQ(page["replies"].size(), 2u);
    EXPECT_EQ(page["replies"][0]["from"], "13800000001");
    EXPECT_EQ(page["replies"][0]["text"], "收到");
    EXPECT_EQ(page["replies"][0]["sim"], "13900000000");
    EXPECT_EQ(page["next_after_id"], 2);
    const json rest = body(get("/api/v1/replies?limit=2&after_id=2"));
    ASSERT_EQ(rest["replies"].size(), 1u);
    EXPECT_EQ(rest["replies"][0]["text"], "<b>third</b>");
    EXPECT_TRUE(rest["next_after_id"].is_null());
    // The newest first, for a console that shows the latest.
    const json newest = body(get("/api/v1/replies?limit=2&before_id=4611686018427387904"));
    ASSERT_EQ(newest["replies"].size(), 2u);
    EXPECT_EQ(newest["replies"][0]["id"], 3);
    EXPECT_EQ(newest["replies"][1]["id"], 2);
    EXPECT_EQ(body(get("/api/v1/replies?before_id=2"))["replies"][0]["id"], 1);
    const json reports = body(get("/api/v1/reports"));
    ASSERT_EQ(reports["reports"].size(), 1u);
    EXPECT_EQ(reports["reports"][0]["status"], "00");
}

TEST_F(ApiTest, OpenApiDocumentDescribesExactlyTheRegisteredRoutes) {
    startApi();
    auto res = get("/api/v1/openapi.json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const json doc = body(res);
    EXPECT_EQ(doc["openapi"].get<std::string>().rfind("3.", 0), 0u);
    std::set<std::pair<std::string, std::string>> described;
    for (const auto& [path, item] : doc["paths"].items())
        for (const auto& [method, operation] : item.items()) {
            described.insert({method, path});
            EXPECT_TRUE(operation.contains("responses")) << method << " " << path;
        }
    std::set<std::pair<std::string, std::string>> registered;
    for (const Api::RouteInfo& route : Api::ApiServer::routes())
        registered.insert({route.method, route.path});
    EXPECT_EQ(described, registered);
    // Every route answers something other than "no such route".
    for (const auto& [method, path] : registered) {
        const std::string concrete = std::regex_replace(path, std::regex(R"(\{[a-z]+\})"), "1");
        if (concrete == "/api/v1/events")
            continue; // a stream; its own test reads it
        auto answer = method == "get" ? get(concrete) : post(concrete, "{}");
        ASSERT_TRUE(answer) << path;
        EXPECT_FALSE(answer->status == 404 && body(answer)["error"] == "not found") << path;
    }
}

} // namespace

namespace {

// Requests that arrive together are written together; each still gets
// exactly its own rows.
TEST_F(ApiTest, ConcurrentSubmitsEachGetTheirOwnRows) {
    startApi();
    constexpr int kClients = 16;
    constexpr int kRequests = 20;
    std::vector<std::vector<std::pair<long long, std::string>>> got(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            auto http = client();
            for (int r = 0; r < kRequests; ++r) {
                const long long base = 13800000000LL + (c * kRequests + r) * 3;
                const json to = {std::to_string(base), std::to_string(base + 1),
                                 std::to_string(base + 2)};
                auto res = http.Post("/api/v1/messages", json{{"to", to}, {"text", "并发"}}.dump(),
                                     "application/json");
                if (!res || res->status != 201) {
                    ADD_FAILURE() << "client " << c << " request " << r;
                    continue;
                }
                const auto ids = json::parse(res->body)["ids"];
                for (std::size_t i = 0; i < ids.size(); ++i)
                    got[c].emplace_back(ids[i].get<long long>(), to[i].get<std::string>());
            }
        });
    }
    for (auto& t : threads)
        t.join();
    std::map<long long, std::string> byId;
    for (const Row& row : queueRows())
        byId[row.id] = row.mobile;
    EXPECT_EQ(byId.size(), static_cast<std::size_t>(kClients * kRequests * 3));
    std::set<long long> seen;
    for (const auto& mine : got)
        for (const auto& [id, mobile] : mine) {
            EXPECT_TRUE(seen.insert(id).second) << "id handed out twice: " << id;
            EXPECT_EQ(byId[id], mobile) << id;
        }
    EXPECT_EQ(seen.size(), byId.size());
}

} // namespace

namespace {

// Runs a program to its end; its exit status.
int runProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ApiTest, ServesHttpsWithTheConfiguredCertificateAndRejectsUnloadableFiles) {
    const std::string cert = (dir() / "cert.pem").string();
    const std::string key = (dir() / "key.pem").string();
    ASSERT_EQ(
        runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert, "-days",
                    "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}),
        0)
        << "openssl is needed to make a test certificate";

    Api::ApiOptions options;
    options.token = kToken;
    options.databasePath = databasePath();
    options.numbers = numbers_.get();
    options.certFile = cert;
    options.keyFile = key;
    Api::ApiServer secure(options);
    secure.start();
    EXPECT_TRUE(secure.tls());
    httplib::SSLClient c("127.0.0.1", secure.port());
    c.set_ca_cert_path(cert.c_str());
    c.enable_server_certificate_verification(true);
    auto res = c.Get("/api/v1/ports", {{"Authorization", std::string("Bearer ") + kToken}});
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    // Plain HTTP to the TLS port gets no answer as if it were served.
    httplib::Client plain("127.0.0.1", secure.port());
    plain.set_read_timeout(10, 0);
    auto clear = plain.Get("/healthz");
    EXPECT_FALSE(clear && clear->status == 200);
    secure.stop();

    options.keyFile = (dir() / "missing.pem").string();
    Api::ApiServer broken(options);
    EXPECT_THROW(broken.start(), std::runtime_error);
    options.keyFile.clear();
    Api::ApiServer half(options);
    EXPECT_THROW(half.start(), std::runtime_error);
}

} // namespace
