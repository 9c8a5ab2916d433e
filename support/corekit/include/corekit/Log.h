#pragma once

#include "corekit/Singleton.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Common {

enum LogErrorLevel { LogLevelNone = 0, LogLevelInfo = 1, LogLevelWarning = 2, LogLevelError = 3 };

// When the log file is full it becomes <path>.1, the older ones move up one
// number and the oldest beyond keptFiles is deleted.
struct LogRotation {
    std::uintmax_t maxBytes = 10 * 1024 * 1024;
    int keptFiles = 5;
};

// The process-wide log: one line per entry with date, time, thread and level,
// appended to OstrelCardSms.log in the working directory, rotated by size.
// Under systemd (stderr connected to the journal) every entry also goes to
// stderr with its syslog priority. Safe from any thread.
class Log : public Singleton<Log> {
public:
    static constexpr const char* kFileName = "OstrelCardSms.log";

    // enabled false keeps the object usable but writes nothing.
    explicit Log(bool enabled, std::string path = kFileName, LogRotation rotation = {});
    ~Log() override;

    void writeMessage(std::string_view text, LogErrorLevel level = LogLevelInfo);
    const std::string& path() const { return path_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    void openFile();
    void rotateLocked();

    std::string path_;
    bool enabled_;
    LogRotation rotation_;
    bool toJournal_ = false;
    std::uintmax_t size_ = 0;
    std::mutex mutex_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

// Writes through the process log when one exists; a no-op otherwise, so
// library code can log without caring whether start-up created the log.
void logMessage(std::string_view text, LogErrorLevel level = LogLevelInfo);

} // namespace Common
