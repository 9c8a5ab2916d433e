#pragma once

// Starting a program of ours (ostrel-smsd) from a test, as an operator would:
// in a working folder of its own, its output going to files the test reads.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace TestSpawn {

struct Output {
    std::string stdoutPath; // empty: the test's own standard output
    std::string stderrPath; // empty: the test's own standard error
    bool append = true;     // false: the files start empty
};

// Starts program with args (not counting the program itself) in workDir; the
// child's pid, or -1 when it could not be started.
inline pid_t spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir, const Output& output = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int flags = O_WRONLY | O_CREAT | (output.append ? O_APPEND : O_TRUNC);
    if (!output.stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.stdoutPath.c_str(), flags, 0600);
    if (!output.stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, output.stderrPath.c_str(), flags, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Sends the signal and waits for the child to end: its wait status, or
// nullopt when it had not ended within timeout (it is then killed).
inline std::optional<int> stop(pid_t pid, int signal, std::chrono::milliseconds timeout) {
    if (::kill(pid, signal) != 0)
        return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

} // namespace TestSpawn
