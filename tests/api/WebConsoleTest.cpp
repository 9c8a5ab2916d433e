// The web console in Debian's chromium, headless, driven by puppeteer-core.

#include "ApiFixture.h"

#include <future>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class WebConsoleTest : public ApiFixture {};

TEST_F(WebConsoleTest, LogsInSendsToThreeNumbersSeesThemSentAndStopsAndStartsAPort) {
    const std::string node = OSTREL_NODE;
    const std::string chromium = OSTREL_CHROMIUM;
    ASSERT_EQ(access(node.c_str(), X_OK), 0) << "node is needed for the browser test: " << node;
    ASSERT_EQ(access(chromium.c_str(), X_OK), 0) << "chromium is needed: " << chromium;

    auto& modem = addSimulatedPort(1);
    startApi();
    startTeeWorkers();
    run(1);
    ASSERT_TRUE(waitForStates(1, 1));

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("CONSOLE_URL=http://127.0.0.1:" + std::to_string(api_->port()) + "/");
    env.push_back(std::string("CONSOLE_TOKEN=") + kToken);
    env.push_back("CHROMIUM=" + chromium);
    env.push_back(std::string("SCREENSHOT=") + OSTREL_SCREENSHOT);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string script = OSTREL_CONSOLE_SCRIPT;
    std::string program = node;
    char* argv[] = {program.data(), script.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, node.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    auto exited = std::async(std::launch::async, [pid] {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    });
    if (exited.wait_for(std::chrono::seconds(280)) != std::future_status::ready) {
        kill(pid, SIGKILL);
        FAIL() << "the browser script did not finish";
    }
    const int status = exited.get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "browser script status " << status;
    EXPECT_EQ(modem.acceptedPdus().size(), 3u);
    std::vector<std::string> sentTo;
    for (const Row& row : queueRows("DataType = 3"))
        sentTo.push_back(row.mobile);
    EXPECT_EQ(sentTo, (std::vector<std::string>{"13800138001", "13800138002", "13800138003"}));
}

} // namespace
