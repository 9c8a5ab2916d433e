// Requests per second and latency of the HTTP API on a SQLite file, with
// 32 clients on keep-alive connections, each sending its next request as soon
// as the last was answered: POST /api/v1/messages with 1 and with 100
// numbers, and GET /api/v1/messages/{id}. Each line shows the target beside
// the figure.
//
//     api_bench [seconds-per-case] [clients]      (defaults 5 and 32)

#include "api/ApiServer.h"
#include "mobparse/MobileToken.h"
#include "recstore/DataManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <httplib.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kToken = "00112233445566778899aabbccddeeff";

struct Figures {
    long long requests = 0;
    long long errors = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;
};

// Runs clients threads for the given time; request(client, i) makes one
// request and says whether it got the expected status.
Figures load(int port, int clients, double seconds,
             const std::function<bool(httplib::Client&, int, long long)>& request) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<long long> errors{0};
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_default_headers({{"Authorization", std::string("Bearer ") + kToken}});
            auto& mine = latencies[static_cast<std::size_t>(c)];
            for (long long i = 0; Clock::now() < end; ++i) {
                const auto before = Clock::now();
                if (!request(client, c, i))
                    ++errors;
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            }
        });
    }
    for (auto& t : threads)
        t.join();
    Figures f;
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    f.requests = static_cast<long long>(all.size());
    f.errors = errors;
    if (!all.empty()) {
        f.p50Ms = all[all.size() / 2];
        f.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return f;
}

void print(const char* name, const Figures& f, double targetRps) {
    const double rps = static_cast<double>(f.requests) / f.seconds;
    std::printf("%-34s %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  errors %lld", name, rps, f.p50Ms,
                f.p99Ms, f.errors);
    if (targetRps > 0)
        std::printf("   target >= %.0f req/s, p99 < 20 ms: %s", targetRps,
                    rps >= targetRps && f.p99Ms < 20 ? "met" : "NOT met");
    std::printf("\n");
}

std::string body(int numbers, long long seed) {
    std::string out = "{\"to\":[";
    for (int i = 0; i < numbers; ++i) {
        if (i)
            out.push_back(',');
        out.push_back('"');
        out.append(std::to_string(13800000000LL + (seed * 100 + i) % 100000000));
        out.push_back('"');
    }
    out.append("],\"text\":\"性能测试\"}");
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int clients = argc > 2 ? std::atoi(argv[2]) : 32;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ostrel-api-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path dir = pattern;
    const std::string db = (dir / "OstrelData.db").string();
    DataMag::ensureDatabase(db);
    const Mp::MobileToken numbers({"138"});

    Api::ApiOptions options;
    options.token = kToken;
    options.databasePath = db;
    options.numbers = &numbers;
    Api::ApiServer server(options);
    server.start();
    const int port = server.port();
    std::printf("api_bench: %d clients, %.0f s per case, SQLite file in %s\n", clients, seconds,
                dir.c_str());

    const auto post = [](int numbersPerRequest) {
        return [numbersPerRequest](httplib::Client& c, int client, long long i) {
            auto res = c.Post("/api/v1/messages", body(numbersPerRequest, client * 1000003LL + i),
                              "application/json");
            if (res && res->status == 201)
                return true;
            std::fprintf(stderr, "api_bench: POST failed: %s\n",
                         res ? std::to_string(res->status).c_str()
                             : httplib::to_string(res.error()).c_str());
            return false;
        };
    };
    print("POST /api/v1/messages, 1 number", load(port, clients, seconds, post(1)), 5000);
    print("POST /api/v1/messages, 100 numbers", load(port, clients, seconds, post(100)), 0);

    long long rows = 0;
    {
        httplib::Client c("127.0.0.1", port);
        c.set_default_headers({{"Authorization", std::string("Bearer ") + kToken}});
        auto res = c.Post("/api/v1/messages", body(1, 0), "application/json");
        if (res && res->status == 201)
            rows = std::stoll(res->body.substr(res->body.find('[') + 1));
    }
    print("GET /api/v1/messages/{id}",
          load(port, clients, seconds,
               [rows](httplib::Client& c, int client, long long i) {
                   const long long id = 1 + (client * 7919LL + i * 104729LL) % std::max(rows, 1LL);
                   auto res = c.Get(("/api/v1/messages/" + std::to_string(id)).c_str());
                   return res && res->status == 200;
               }),
          0);
    server.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
