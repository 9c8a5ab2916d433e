// Import of a million numbers (line format and free text) and dispatch of a
// million pre-stored numbers with "发送全部". Each scenario runs in its own
// child process so its peak memory is its own. Prints times and ru_maxrss.
#include "GlobalEvn.h"
#include "facade/PrestoreDataOp.h"
#include "facade/SmsDataInfoOp.h"
#include "mobparse/MobileToken.h"
#include "numbers/NumberImporter.h"
#include "recstore/DataManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kNumbers = 1000000;
const std::vector<std::string> kPrefixes{"134", "135", "136", "137", "138",
                                         "139", "150", "151", "186", "189"};

std::string numberAt(int i) {
    return kPrefixes[static_cast<std::size_t>(i) % kPrefixes.size()] +
           std::to_string(10000000 + i % 90000000);
}

struct Environment {
    explicit Environment(const std::filesystem::path& dir)
        : path((dir / "OstrelData.db").string()) {
        DataMag::ensureDatabase(path);
        env.configure("", path);
    }
    std::string path;
    GlobalEvn env;
    DataMag::DataManager manager;
    std::unique_ptr<SmsDataInfoOp> queue = std::make_unique<SmsDataInfoOp>(path, "");
    std::unique_ptr<PrestoreDataOp> prestore = std::make_unique<PrestoreDataOp>(path, "");
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int importScenario(const std::filesystem::path& dir, NumberFileFormat format) {
    const auto file = dir / "numbers.txt";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < kNumbers; ++i) {
            if (format == NumberFileFormat::OneNumberPerLine)
                out << numberAt(i) << "\r\n";
            else
                out << "客户" << i << " 电话：" << numberAt(i) << (i % 7 == 0 ? "\n" : "，");
        }
    }
    Environment env(dir);
    Mp::MobileToken token(kPrefixes);
    NumberImporter importer(token);
    const auto start = std::chrono::steady_clock::now();
    const auto result = importer.importFile(file.string(), format);
    const double took = seconds(start);
    const int stored = env.prestore->getPrestoreDataCount();
    std::printf(
        "  %-22s %7d numbers found, %7d stored, %6.2f s, file %.1f MB\n",
        format == NumberFileFormat::OneNumberPerLine ? "import, line format" : "import, free text",
        result.count, stored, took, static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    return result.count == kNumbers && stored == kNumbers ? 0 : 1;
}

int dispatchScenario(const std::filesystem::path& dir) {
    Environment env(dir);
    {
        std::vector<std::string> numbers;
        numbers.reserve(kNumbers);
        for (int i = 0; i < kNumbers; ++i)
            numbers.push_back(numberAt(i));
        env.prestore->addPrestoreDatas(numbers);
    }
    const auto start = std::chrono::steady_clock::now();
    env.prestore->sendPrestoreData({}, "明天上午十点开会，请准时参加。");
    const double took = seconds(start);
    const int left = env.prestore->getPrestoreDataCount();
    const int queued = env.queue->getSmsDataCount("DataType=0");
    std::printf("  %-22s %7d queued, %d left pre-stored, %6.2f s\n", "dispatch \"发送全部\"",
                queued, left, took);
    return queued == kNumbers && left == 0 ? 0 : 1;
}

// Runs one scenario in a child process and prints its peak memory.
int inChild(const char* name, const std::function<int(const std::filesystem::path&)>& run) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ostrel-numbers-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::filesystem::path dir = pattern;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int code = run(dir);
        std::fflush(stdout);
        std::_Exit(code);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    std::printf("  %-22s peak memory %.1f MB, exit %d\n", name, usage.ru_maxrss / 1024.0,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main() {
    std::printf("numbers_bench: %d numbers\n", kNumbers);
    int failures = 0;
    failures += inChild("", [](const auto& dir) {
        return importScenario(dir, NumberFileFormat::OneNumberPerLine);
    });
    failures += inChild(
        "", [](const auto& dir) { return importScenario(dir, NumberFileFormat::FreeText); });
    failures += inChild("", [](const auto& dir) { return dispatchScenario(dir); });
    return failures == 0 ? 0 : 1;
}
