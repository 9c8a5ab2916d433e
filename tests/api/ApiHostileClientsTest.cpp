// Clients that misbehave get clear answers, and the modems keep sending.

#include "ApiFixture.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class ApiHostileClientsTest : public ApiFixture {
protected:
    // A connected raw socket to the API.
    int connectRaw() const {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(api_->port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        timeval timeout{30, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        return fd;
    }

    // What the server answers to raw bytes, until it closes.
    std::string rawExchange(const std::string& request) const {
        const int fd = connectRaw();
        if (fd < 0)
            return "connect failed";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string answer;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<std::size_t>(got));
        close(fd);
        return answer;
    }
};

TEST_F(ApiHostileClientsTest, SlowLorisFloodsAndGarbageGetClearAnswersWhileSendingGoesOn) {
    addSimulatedPort(1);
    startApi();
    startTeeWorkers();
    run(1);
    ASSERT_TRUE(waitForStates(1, 1));

    // A slow-loris client: starts a request and never finishes it.
    // The server gives up on it after its read time-out with a 400 and closes.
    std::string lorisAnswer = "none";
    std::thread loris(
        [&] { lorisAnswer = rawExchange("GET /api/v1/ports HTTP/1.1\r\nHost: x\r\n"); });

    auto queued = post("/api/v1/messages",
                       json{{"to", numbers(50, 13700000000)}, {"text", "照常发送"}}.dump());
    ASSERT_TRUE(queued);
    ASSERT_EQ(queued->status, 201);

    // 200 clients at once, each with a request of its own kind.
    std::atomic<int> answered{0};
    std::atomic<int> unclear{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 200; ++i) {
        clients.emplace_back([&, i] {
            auto c = client();
            httplib::Result res =
                i % 4 == 0   ? c.Get("/api/v1/ports")
                : i % 4 == 1 ? c.Post("/api/v1/messages", "{\"to\": [", "application/json")
                : i % 4 == 2 ? c.Get("/metrics")
                             : c.Post("/api/v1/messages", R"({"to":{"a":1},"text":[1]})",
                                      "application/json");
            if (!res) {
                ++unclear;
                ADD_FAILURE() << "client " << i << ": " << httplib::to_string(res.error());
                return;
            }
            ++answered;
            const bool expected = (i % 2 == 0) ? res->status == 200 : res->status == 400;
            if (!expected)
                ++unclear;
        });
    }
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(answered.load(), 200);
    EXPECT_EQ(unclear.load(), 0);

    // Raw garbage on the wire: a clear 400, and a header without end too long.
    EXPECT_EQ(rawExchange("BLAH\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_EQ(
        rawExchange("GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nConnection: close\r\n\r\n")
            .rfind("HTTP/1.1 4", 0),
        0u);
    const std::string lying =
        "POST /api/v1/messages HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
        std::string(kToken) +
        "\r\nContent-Type: application/json\r\nContent-Length: 99999999999\r\nConnection: "
        "close\r\n\r\n{";
    EXPECT_EQ(rawExchange(lying).rfind("HTTP/1.1 413", 0), 0u);

    loris.join();
    EXPECT_EQ(lorisAnswer.rfind("HTTP/1.1 400", 0), 0u) << lorisAnswer;
    ASSERT_TRUE(sink_.waitForCount(Engine::WM_SMS_SENT, 50, 120s));
    EXPECT_EQ(simulator(1).acceptedPdus().size(), 50u);
    EXPECT_EQ(queuedCount(), 50);
    EXPECT_EQ(get("/healthz")->status, 200);
}

} // namespace
