// The API's pieces that need no server: state names, tokens, addresses, the
// event broadcast and finding a local console.

#include "api/ApiServer.h"
#include "api/EventHub.h"
#include "api/LocalConsole.h"
#include "api/QueueRow.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(MessageState, FollowsDataTypeAndInFlightWins) {
    struct Case {
        int dataType;
        std::optional<int> claimPort;
        const char* state;
    };
    for (const Case& c :
         {Case{0, std::nullopt, "waiting"}, Case{1, std::nullopt, "stopped"},
          Case{2, std::nullopt, "failed"}, Case{3, std::nullopt, "sent"}, Case{0, 0, "waiting"},
          Case{3, 2, "sending"}, Case{0, 1, "sending"}, Case{7, std::nullopt, "failed"}}) {
        Api::QueueRow row;
        row.dataType = c.dataType;
        row.claimPort = c.claimPort;
        EXPECT_EQ(Api::messageState(row), c.state) << c.dataType;
        if (!c.claimPort && c.dataType <= 3) {
            EXPECT_EQ(Api::dataTypeOfState(c.state), c.dataType);
        }
    }
    EXPECT_EQ(Api::dataTypeOfState("sending"), -1);
    EXPECT_EQ(Api::dataTypeOfState("Sent"), -2);
}

TEST(ApiToken, IsRandom128BitHexAndComparesOnlyEqualTokens) {
    std::set<std::string> tokens;
    for (int i = 0; i < 20; ++i) {
        const std::string token = Api::generateToken();
        EXPECT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), 20u);
    EXPECT_TRUE(Api::tokensEqual("abc123", "abc123"));
    for (const char* other : {"abc124", "abc12", "abc1234", "", "ABC123"})
        EXPECT_FALSE(Api::tokensEqual(other, "abc123")) << other;
    EXPECT_FALSE(Api::tokensEqual("", "")); // an empty token opens nothing
}

TEST(ListenAddress, TakesAddrPortAndDefaultsToLoopback) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    for (const Case& c :
         {Case{"127.0.0.1:8080", true, "127.0.0.1", 8080}, Case{"0.0.0.0:80", true, "0.0.0.0", 80},
          Case{":9000", true, "127.0.0.1", 9000}, Case{"9000", true, "127.0.0.1", 9000},
          Case{"[::1]:8443", true, "::1", 8443}, Case{"localhost:65536", false, "", 0},
          Case{"host:", false, "", 0}, Case{"host:12x", false, "", 0}}) {
        std::string host;
        int port = -1;
        EXPECT_EQ(Api::parseListenAddress(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(EventHub, ASlowClientLosesItsOldestEventsWithoutHoldingUpOthers) {
    Api::EventHub hub(3, 2);
    auto slow = hub.subscribe();
    auto fast = hub.subscribe();
    ASSERT_TRUE(slow && fast);
    EXPECT_EQ(hub.subscribe(), nullptr); // two clients at most
    for (int i = 0; i < 5; ++i) {
        hub.publish("sent", std::to_string(i));
        ASSERT_EQ(fast->next(1s)->data, std::to_string(i));
    }
    EXPECT_EQ(slow->takeLost(), 2u);
    for (const char* kept : {"2", "3", "4"})
        EXPECT_EQ(slow->next(1s)->data, kept);
    EXPECT_FALSE(slow->next(10ms));

    // Closing wakes a waiting reader at once.
    std::thread closer([&] {
        std::this_thread::sleep_for(50ms);
        hub.close();
    });
    EXPECT_FALSE(slow->next(60s));
    closer.join();
    EXPECT_TRUE(slow->closed());
    EXPECT_EQ(hub.subscribe(), nullptr);
}

} // namespace

namespace {

TEST(LocalConsole, IsOfferedOnlyWhenALocalListenerAnswers) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    EXPECT_EQ(Api::localConsoleUrl("127.0.0.1:" + port, false), "http://127.0.0.1:" + port + "/");
    EXPECT_EQ(Api::localConsoleUrl("0.0.0.0:" + port, true), "https://127.0.0.1:" + port + "/");
    EXPECT_EQ(Api::localConsoleUrl(port, false), "http://127.0.0.1:" + port + "/");
    close(fd); // nothing listens there any more
    EXPECT_EQ(Api::localConsoleUrl("127.0.0.1:" + port, false), std::nullopt);
    EXPECT_EQ(Api::localConsoleUrl("", false), std::nullopt);
    EXPECT_EQ(Api::localConsoleUrl("192.0.2.1:8080", false), std::nullopt);
    EXPECT_EQ(Api::localConsoleUrl("not an address", false), std::nullopt);
}

} // namespace
