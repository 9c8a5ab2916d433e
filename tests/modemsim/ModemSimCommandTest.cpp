#include "SlavePort.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The modemsim command as a user starts it: it names its device, answers
// there, and ends cleanly on SIGTERM.
TEST(ModemSimCommand, PrintsItsDeviceAnswersAndStopsOnSigterm) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string command = MODEMSIM_COMMAND;
    char* argv[] = {const_cast<char*>(command.c_str()), const_cast<char*>("--cds"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, command.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::FILE* lines = ::fdopen(out[0], "r");
    char device[256] = {};
    ASSERT_NE(std::fgets(device, sizeof device, lines), nullptr);
    std::string path = device;
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path.back(), '\n');
    path.pop_back();
    {
        SlavePort port(path);
        EXPECT_EQ(port.exchange("AT\r"), "\r\nOK\r\n");
        port.exchange("AT+CMGS=18\r", "> ");
        EXPECT_EQ(port.exchange("0031000791682143F500080006006100620063\x1A\r"),
                  "\r\n+CMGS: 1\r\n\r\nOK\r\n");
        EXPECT_NE(port.readUntil("\r\n+CDS: "), "");
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(lines);
}

} // namespace
