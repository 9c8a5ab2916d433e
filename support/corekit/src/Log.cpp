#include "corekit/Log.h"

#include "corekit/DateTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Common {

namespace {

// systemd names the journal stream it connects as "<device>:<inode>"; stderr
// goes to the journal when it still is that stream.
bool stderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream || !*stream)
        return false;
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0)
        return false;
    const std::string expected = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                                 std::to_string(static_cast<unsigned long long>(st.st_ino));
    return expected == stream;
}

// The syslog priority the journal reads from a "<n>" line prefix.
int journalPriority(LogErrorLevel level) {
    switch (level) {
    case LogLevelError:
        return 3;
    case LogLevelWarning:
        return 4;
    default:
        return 6;
    }
}

} // namespace

Log::Log(bool enabled, std::string path, LogRotation rotation)
    : path_(std::move(path)), enabled_(enabled), rotation_(rotation) {
    if (!enabled_)
        return;
    toJournal_ = stderrIsJournal();
    openFile();
}

void Log::openFile() {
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
    struct stat st {};
    size_ = ::fstat(fd, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
    file_.reset(::fdopen(fd, "a"));
    if (!file_)
        ::close(fd);
}

void Log::rotateLocked() {
    file_.reset();
    const auto numbered = [this](int n) { return path_ + "." + std::to_string(n); };
    ::unlink(numbered(rotation_.keptFiles).c_str());
    for (int n = rotation_.keptFiles - 1; n >= 1; --n)
        ::rename(numbered(n).c_str(), numbered(n + 1).c_str());
    if (rotation_.keptFiles > 0)
        ::rename(path_.c_str(), numbered(1).c_str());
    else
        ::unlink(path_.c_str());
    openFile();
}

Log::~Log() = default;

void Log::writeMessage(std::string_view text, LogErrorLevel level) {
    if (!enabled_)
        return;
    const std::string stamp = DateTime::now().toString();
    const long tid = static_cast<long>(::syscall(SYS_gettid));
    const int textSize = static_cast<int>(text.size());
    std::lock_guard lock(mutex_);
    if (toJournal_) {
        // The journal stamps the time itself.
        std::fprintf(stderr, "<%d>[%ld] %.*s\n", journalPriority(level), tid, textSize,
                     text.data());
        std::fflush(stderr);
    }
    if (file_ && size_ > 0 && size_ >= rotation_.maxBytes)
        rotateLocked();
    if (!file_)
        return;
    const int written = std::fprintf(file_.get(), "%s [%ld] [%d] %.*s\n", stamp.c_str(), tid,
                                     static_cast<int>(level), textSize, text.data());
    std::fflush(file_.get());
    if (written > 0)
        size_ += static_cast<std::uintmax_t>(written);
}

void logMessage(std::string_view text, LogErrorLevel level) {
    if (Log* log = Log::getSingletonPtr())
        log->writeMessage(text, level);
}

} // namespace Common
