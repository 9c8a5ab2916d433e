#include "engine/IncomingSpool.h"

#include "corekit/Log.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADOException.h"
#include "recstore/DataSerialize.h"
#include "recstore/SqlDialect.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Engine {

namespace {

std::mutex& spoolMutex() {
    static std::mutex mutex;
    return mutex;
}

// Closes the descriptor; the lock on it goes with it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void appendEscaped(std::string& line, const std::string& field) {
    for (const char c : field) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\0':
            line += "\\0";
            break;
        default:
            line += c;
        }
    }
}

// The tab-separated fields of a line, unescaped; false for a broken escape.
bool splitFields(const std::string& line, std::vector<std::string>& fields) {
    fields.assign(1, {});
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c != '\\') {
            fields.back() += c;
        } else {
            if (++i == line.size())
                return false;
            switch (line[i]) {
            case '\\':
                fields.back() += '\\';
                break;
            case 't':
                fields.back() += '\t';
                break;
            case 'n':
                fields.back() += '\n';
                break;
            case 'r':
                fields.back() += '\r';
                break;
            case '0':
                fields.back() += '\0';
                break;
            default:
                return false;
            }
        }
    }
    return true;
}

Common::DateTime timeFromText(const std::string& text) {
    if (text.empty())
        return Common::DateTime::invalid();
    return Common::DateTime::fromString(text).value_or(Common::DateTime::invalid());
}

std::string newToken() {
    static std::atomic<unsigned long> counter{0};
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    return std::to_string(::getpid()) + "-" + std::to_string(nanos) + "-" +
           std::to_string(counter.fetch_add(1));
}

bool writeAll(int fd, const std::string& bytes, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

void storeRecord(DataMag::CADODatabase& db, const IncomingSpool::Record& record) {
    if (const auto* reply = std::get_if<DataMag::ReplyMessage>(&record)) {
        db.execute(
            "INSERT INTO ReceiveMsgData (Mobile, Message, ReceiveTime, UserID, BandMobile) "
            "VALUES (?, ?, ?, ?, ?)",
            {reply->Mobile, reply->Message, reply->ReceiveTime, reply->UserID, reply->BandMobile});
    } else {
        const auto& status = std::get<DataMag::SmsStatus>(record);
        db.execute("INSERT INTO SmsStatus (Mobile, ReceiveTime, Status) VALUES (?, ?, ?)",
                   {status.Mobile, status.ReceiveTime, status.Status});
    }
}

} // namespace

std::string IncomingSpool::pathFor(const std::string& databasePath) {
    // A server has no folder of ours: its spool stays in the working folder.
    if (DataMag::SqlDialect::isServerName(databasePath))
        return "OstrelData-server.spool";
    return databasePath + ".spool";
}

std::string IncomingSpool::encode(const std::string& token, const Record& record) {
    std::string line;
    auto field = [&line](const std::string& value) {
        line += '\t';
        appendEscaped(line, value);
    };
    if (const auto* reply = std::get_if<DataMag::ReplyMessage>(&record)) {
        line.push_back('R');
        field(token);
        field(reply->Mobile);
        field(reply->Message);
        field(reply->ReceiveTime.toString());
        field(reply->BandMobile);
        field(reply->UserID);
    } else {
        const auto& status = std::get<DataMag::SmsStatus>(record);
        line.push_back('S');
        field(token);
        field(status.Mobile);
        field(status.Status);
        field(status.ReceiveTime.toString());
    }
    return line;
}

bool IncomingSpool::decode(const std::string& line, std::string& token, Record& record) {
    std::vector<std::string> fields;
    if (!splitFields(line, fields))
        return false;
    if (fields[0] == "R" && fields.size() == 7) {
        DataMag::ReplyMessage reply;
        reply.Mobile = fields[2];
        reply.Message = fields[3];
        reply.ReceiveTime = timeFromText(fields[4]);
        reply.BandMobile = fields[5];
        reply.UserID = fields[6];
        token = fields[1];
        record = reply;
        return true;
    }
    if (fields[0] == "S" && fields.size() == 5) {
        DataMag::SmsStatus status;
        status.Mobile = fields[2];
        status.Status = fields[3];
        status.ReceiveTime = timeFromText(fields[4]);
        token = fields[1];
        record = status;
        return true;
    }
    return false;
}

bool IncomingSpool::append(const std::string& databasePath, const Record& record,
                           std::string& error) {
    const std::string path = pathFor(databasePath);
    const std::string line = encode(newToken(), record) + "\n";
    std::lock_guard lock(spoolMutex());
    const Descriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) {
        error = errno == ELOOP ? path + " is a symbolic link" : path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd.get(), LOCK_EX) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat before {};
    ::fstat(fd.get(), &before);
    int failure = 0;
    if (!writeAll(fd.get(), line, failure) || ::fsync(fd.get()) != 0) {
        if (failure == 0)
            failure = errno;
        // A line cut short would spoil the next record; the file goes back.
        if (::ftruncate(fd.get(), before.st_size) != 0)
            Common::logMessage("cannot cut the unfinished line off " + path, Common::LogLevelError);
        error = path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

bool IncomingSpool::holdsRecords(const std::string& databasePath) {
    struct stat st {};
    return ::lstat(pathFor(databasePath).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size > 0;
}

int IncomingSpool::replay(const std::string& databasePath, const std::string& password) {
    const std::string path = pathFor(databasePath);
    std::lock_guard lock(spoolMutex());
    const Descriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno != ENOENT)
            Common::logMessage("spool " + path + " cannot be opened: " + std::strerror(errno),
                               Common::LogLevelError);
        return 0;
    }
    if (::flock(fd.get(), LOCK_EX) != 0)
        return 0;
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    if (content.empty())
        return 0;

    DataMag::CADODatabase db;
    db.open(DataMag::buildConnectionString(databasePath, password));
    int stored = 0;
    db.beginTransaction();
    try {
        std::size_t start = 0;
        while (start < content.size()) {
            const std::size_t end = content.find('\n', start);
            const std::string line =
                content.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? content.size() : end + 1;
            std::string token;
            Record record;
            if (end == std::string::npos || !decode(line, token, record)) {
                Common::logMessage("spool " + path + ": unreadable record dropped: " + line,
                                   Common::LogLevelError);
                continue;
            }
            db.execute("INSERT OR IGNORE INTO IncomingSpoolStored (Token) VALUES (?)", {token});
            if (db.getRecordsAffected() != 1)
                continue; // stored by a replay that was cut short
            storeRecord(db, record);
            ++stored;
        }
        db.commitTransaction();
    } catch (const DataMag::CADOException&) {
        try {
            db.rollbackTransaction();
        } catch (const DataMag::CADOException&) {
        }
        throw;
    }
    if (::ftruncate(fd.get(), 0) != 0 || ::fsync(fd.get()) != 0) {
        // The tokens keep the records from being stored twice.
        Common::logMessage("spool " + path + " cannot be emptied: " + std::strerror(errno),
                           Common::LogLevelError);
        return stored;
    }
    try {
        db.execute("DELETE FROM IncomingSpoolStored");
    } catch (const DataMag::CADOException&) {
    }
    return stored;
}

} // namespace Engine
