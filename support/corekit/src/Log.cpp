#include "corekit/Log.h"

#include "corekit/DateTime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Common {

Log::Log(bool enabled, std::string path) : path_(std::move(path)), enabled_(enabled) {
    if (!enabled_)
        return;
    // Entries can hold customers' numbers and message texts (an undecodable
    // PDU), so a new log is readable by its owner only, like the database.
    // A symbolic link planted in its place is not followed: the program may
    // run in a folder that others can write to.
    const int fd =
        ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
        std::fprintf(stderr, "log file %s cannot be opened: %s\n", path_.c_str(),
                     error == ELOOP ? "it is a symbolic link" : std::strerror(error));
        return;
    }
    file_.reset(::fdopen(fd, "a"));
    if (!file_)
        ::close(fd);
}

Log::~Log() = default;

void Log::writeMessage(std::string_view text, LogErrorLevel level) {
    if (!enabled_)
        return;
    const std::string stamp = DateTime::now().toString();
    const long tid = static_cast<long>(::syscall(SYS_gettid));
    std::lock_guard lock(mutex_);
    if (!file_)
        return;
    std::fprintf(file_.get(), "%s [%ld] [%d] %.*s\n", stamp.c_str(), tid, static_cast<int>(level),
                 static_cast<int>(text.size()), text.data());
    std::fflush(file_.get());
}

void logMessage(std::string_view text, LogErrorLevel level) {
    if (Log* log = Log::getSingletonPtr())
        log->writeMessage(text, level);
}

} // namespace Common
