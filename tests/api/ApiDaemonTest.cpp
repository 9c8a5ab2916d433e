// ostrel-smsd with --http, as an operator starts it.

#include "ApiFixture.h"
#include "SpawnedProgram.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class ApiDaemonTest : public EngineFixture {};

// A port that was free a moment ago.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TEST_F(ApiDaemonTest, CreatesAndStoresATokenWithoutPrintingItAndServesTheApi) {
#ifndef OSTREL_SMSD_PATH
    FAIL() << "ostrel-smsd is not built";
#else
    auto& modem = addSimulatedPort(1);
    const int port = freePort();
    const std::string out = (dir() / "out.txt").string();
    const std::string err = (dir() / "err.txt").string();
    const pid_t pid = TestSpawn::spawn(
        OSTREL_SMSD_PATH, {"--db", databasePath(), "--http", "127.0.0.1:" + std::to_string(port)},
        dir(), {out, err, false});
    ASSERT_GT(pid, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};

    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(30, 0);
    bool up = false;
    for (int i = 0; i < 600 && !up; ++i) {
        auto res = c.Get("/healthz");
        up = res && res->status == 200;
        if (!up)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(up) << "ostrel-smsd does not answer on " << listen;

    const std::string token = settings_->getItemValue("ApiToken");
    ASSERT_EQ(token.size(), 32u);
    std::ifstream errIn(err);
    std::stringstream errText;
    errText << errIn.rdbuf();
    EXPECT_NE(errText.str().find("created a new API token"), std::string::npos) << errText.str();
    EXPECT_EQ(errText.str().find(token), std::string::npos);

    EXPECT_EQ(c.Get("/api/v1/ports")->status, 401);
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    auto queued = c.Post(
        "/api/v1/messages", auth,
        R"({"to":["13800138001","+86 138 0013 8002","0086-138-0013-8003"],"text":"守护进程"})",
        "application/json");
    ASSERT_TRUE(queued);
    ASSERT_EQ(queued->status, 201) << queued->body;
    ASSERT_TRUE(modem.waitForAcceptedPdus(3, 60s));
    const auto ids = json::parse(queued->body)["ids"];
    for (const json& id : ids) {
        json state;
        for (int i = 0; i < 600; ++i) {
            state = json::parse(c.Get("/api/v1/messages/" + id.dump(), auth)->body)["state"];
            if (state == "sent")
                break;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(state, "sent") << id;
    }

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    auto exited = std::async(std::launch::async, [pid] {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    });
    ASSERT_EQ(exited.wait_for(60s), std::future_status::ready) << "no stop on SIGTERM";
    reaper.pid = 0;
    const int status = exited.get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

} // namespace
