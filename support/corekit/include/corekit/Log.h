#pragma once

#include "corekit/Singleton.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Common {

enum LogErrorLevel { LogLevelNone = 0, LogLevelInfo = 1, LogLevelWarning = 2, LogLevelError = 3 };

// The process-wide log: one line per entry with date, time, thread and level,
// appended to OstrelCardSms.log in the working directory. Safe from any thread.
class Log : public Singleton<Log> {
public:
    static constexpr const char* kFileName = "OstrelCardSms.log";

    // enabled false keeps the object usable but writes nothing.
    explicit Log(bool enabled, std::string path = kFileName);
    ~Log() override;

    void writeMessage(std::string_view text, LogErrorLevel level = LogLevelInfo);
    const std::string& path() const { return path_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    std::string path_;
    bool enabled_;
    std::mutex mutex_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

// Writes through the process log when one exists; a no-op otherwise, so
// library code can log without caring whether start-up created the log.
void logMessage(std::string_view text, LogErrorLevel level = LogLevelInfo);

} // namespace Common
