#include "corekit/DateTime.h"
#include "corekit/Log.h"
#include "corekit/Utility.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Common::DateTime;
using Common::Utility;

namespace {

TEST(DateTimeText, ValidValuesRoundTripThroughTheirText) {
    for (const DateTime& date : {DateTime(2024, 2, 29, 23, 59, 59), DateTime(1899, 12, 30),
                                 DateTime(9999, 12, 31, 0, 0, 1), DateTime::now()}) {
        const std::string text = Utility::ConvertDateToString(date);
        ASSERT_EQ(19u, text.size()) << text;
        const auto parsed = DateTime::fromString(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(date, *parsed);
    }
    EXPECT_EQ("2024-03-05 06:07:08", DateTime(2024, 3, 5, 6, 7, 8).toString());
    EXPECT_EQ(DateTime(2024, 3, 5), DateTime::fromString("2024-03-05"));
}

TEST(DateTimeText, ImpossibleDatesAndOtherTextAreRejected) {
    for (const char* text : {"2023-02-29 00:00:00", "2024-13-01 00:00:00", "2024-04-31 00:00:00",
                             "2024-01-01 24:00:00", "2024-01-01 00:60:00", "2024-01-01 10:00:00x",
                             "", "abc", "2024-01-01 10:00"}) {
        EXPECT_FALSE(DateTime::fromString(text).has_value()) << text;
    }
    EXPECT_FALSE(DateTime(2023, 2, 29).isValid());
    EXPECT_TRUE(DateTime(2000, 2, 29).isValid());
    EXPECT_FALSE(DateTime(1900, 2, 29).isValid());
}

TEST(DateTimeText, NullAndInvalidHaveNoText) {
    EXPECT_TRUE(DateTime::null().isNull());
    EXPECT_EQ("", Utility::ConvertDateToString(DateTime::null()));
    EXPECT_EQ("", Utility::ConvertDateToString(DateTime::invalid()));
    const DateTime copy = DateTime::null();
    EXPECT_TRUE(copy.isNull()) << "a copy keeps the null status";
    EXPECT_TRUE(DateTime().isValid()) << "the zero date is valid";
}

TEST(Splite, GivesOnePiecePerSeparatedPart) {
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a,,b", {"a", "", "b"}},
        {"134,135,", {"134", "135", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pieces, Utility::splite(c.text, ",")) << c.text;
}

TEST(LogFile, WritesOneWholeLinePerEntryFromManyThreads) {
    std::string folder = (std::filesystem::temp_directory_path() / "corekit-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(folder.data()));
    const std::string path = folder + "/test.log";
    constexpr int kThreads = 8;
    constexpr int kEntries = 200;
    {
        Common::Log log(true, path);
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < kEntries; ++i)
                    Common::logMessage("entry " + std::to_string(t) + "-" + std::to_string(i) +
                                       " " + std::string(100, 'x'));
            });
        }
    }
    std::ifstream in(path);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_NE(std::string::npos, line.find("entry ")) << line;
        EXPECT_EQ(std::string(100, 'x'), line.substr(line.size() - 100)) << line;
    }
    EXPECT_EQ(kThreads * kEntries, lines);
    // Only the owner may read what the log keeps.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::remove_all(folder);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogFile, RotatesBySizeKeepingTheNewestFiles) {
    std::string folder = (std::filesystem::temp_directory_path() / "corekit-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(folder.data()));
    const std::string path = folder + "/rotating.log";
    {
        // About four entries fill a file; 40 entries go through every rotation.
        Common::Log log(true, path, Common::LogRotation{400, 3});
        for (int i = 0; i < 40; ++i)
            log.writeMessage("entry " + std::to_string(i) + " " + std::string(80, 'x'));
    }
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::exists(path + ".1"));
    EXPECT_TRUE(fs::exists(path + ".3"));
    EXPECT_FALSE(fs::exists(path + ".4"));
    for (const char* name : {"", ".1", ".2", ".3"})
        EXPECT_LE(fs::file_size(path + name), 400u + 200u) << name;
    // The newest entry is in the current file, the one before its start in .1,
    // and the oldest ones are gone.
    EXPECT_NE(std::string::npos, readAll(path).find("entry 39 "));
    EXPECT_EQ(std::string::npos, readAll(path + ".1").find("entry 39 "));
    EXPECT_EQ(std::string::npos, readAll(path + ".3").find("entry 0 "));
    EXPECT_EQ(fs::status(path + ".1").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    fs::remove_all(folder);
}

TEST(LogFile, AlsoWritesToTheJournalStreamWithThePriority) {
    std::string folder = (std::filesystem::temp_directory_path() / "corekit-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(folder.data()));
    const std::string journal = folder + "/journal.txt";
    const int stream = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(stream, 0);
    struct stat st {};
    ASSERT_EQ(0, ::fstat(stream, &st));
    const std::string id = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                           std::to_string(static_cast<unsigned long long>(st.st_ino));
    std::fflush(stderr);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(stream, STDERR_FILENO);
    ::setenv("JOURNAL_STREAM", id.c_str(), 1);
    {
        Common::Log log(true, folder + "/file.log");
        log.writeMessage("port 3 went away", Common::LogLevelError);
        log.writeMessage("port 3 opened", Common::LogLevelInfo);
    }
    ::unsetenv("JOURNAL_STREAM");
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    ::close(stream);
    const std::string lines = readAll(journal);
    EXPECT_NE(std::string::npos, lines.find("<3>")) << lines;
    EXPECT_NE(std::string::npos, lines.find("port 3 went away\n")) << lines;
    EXPECT_NE(std::string::npos, lines.find("<6>")) << lines;
    // The file keeps every entry as before.
    EXPECT_NE(std::string::npos, readAll(folder + "/file.log").find("port 3 opened"));
    std::filesystem::remove_all(folder);
}

TEST(LogFile, PlantedSymlinkInThePlaceOfTheLogIsNotFollowed) {
    std::string folder = (std::filesystem::temp_directory_path() / "corekit-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(folder.data()));
    const std::string target = folder + "/elsewhere";
    { std::ofstream(target) << "untouched\n"; }
    std::filesystem::create_symlink(target, folder + "/test.log");
    {
        Common::Log log(true, folder + "/test.log");
        Common::logMessage("must not land in the link's target");
    }
    std::ifstream in(target);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "untouched\n");
    std::filesystem::remove_all(folder);
}

} // namespace
