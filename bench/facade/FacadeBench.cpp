// Figures of the data operation facades and the number tokenizer:
//   facade_bench [waiting rows for the claims] [pre-stored numbers to dispatch]
#include "GlobalEvn.h"
#include "facade/PrestoreDataOp.h"
#include "facade/SmsDataInfoOp.h"
#include "mobparse/MobileToken.h"
#include "recstore/DataManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Linux gives ru_maxrss in KiB, hence the division by 1024. It is the highest figure reached so
// far, so a later reading differs only by growth beyond the earlier peak.
long peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

std::vector<std::string> numbers(int count) {
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(count));
    // Counting up from one base keeps the numbers distinct: a count of 3 gives 13800000000,
    // 13800000001 and 13800000002. The base does not fit a 32-bit int, so the sum is made in long
    // long.
    for (int i = 0; i < count; ++i)
        result.push_back(std::to_string(13800000000LL + i));
    return result;
}

void benchClaims(SmsDataInfoOp& queue, int rows, int threads) {
    std::vector<DataMag::PrestoreData> waiting(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        waiting[static_cast<std::size_t>(i)].Mobile = std::to_string(13900000000LL + i);
    queue.addPrestoreSmsDatas(waiting, "benchmark message");

    // The workers add to this one counter together, so it is atomic; each writes its longest claim
    // to a slot of its own, which needs no lock.
    std::atomic<int> claimed{0};
    std::vector<double> longest(static_cast<std::size_t>(threads), 0.0);
    const auto start = Clock::now();
    {
        // The jthreads join when this block ends, so the clock, the counter and the slots are read
        // below only after the last worker has finished.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&queue, &claimed, &longest, t] {
                DataMag::SmsInfoData row;
                for (;;) {
                    const auto before = Clock::now();
                    // A worker leaves at the first result other than 1, and that last attempt
                    // counts neither as a claim nor towards the longest time.
                    if (queue.claimSmsData(row, t + 1) != 1)
                        break;
                    longest[static_cast<std::size_t>(t)] =
                        std::max(longest[static_cast<std::size_t>(t)], secondsSince(before));
                    ++claimed;
                }
            });
        }
    }
    const double seconds = secondsSince(start);
    std::printf("claims: %d rows, %d threads: %.2f s, %.0f claims/s, longest claim %.3f s\n",
                claimed.load(), threads, seconds, claimed / seconds,
                *std::max_element(longest.begin(), longest.end()));
}

void benchDispatchAll(PrestoreDataOp& prestore, SmsDataInfoOp& queue, int count) {
    auto start = Clock::now();
    // The number strings are built inside the timed span, so their making is part of the printed
    // figure.
    prestore.addPrestoreDatas(numbers(count));
    std::printf("pre-store: %d numbers stored in %.2f s\n", count, secondsSince(start));

    // Storing has already raised the peak by now. If sending needs no more than that, both printed
    // peaks are equal.
    const long rssBefore = peakRssMiB();
    start = Clock::now();
    prestore.sendPrestoreData({}, "一条发给所有人的消息, a message to every pre-stored number");
    std::printf("send to all: %d numbers queued in %.2f s (queue %d, pre-store %d), "
                "peak RSS %ld MiB (was %ld MiB)\n",
                count, secondsSince(start), queue.getSmsDataCount("DataType=0"),
                prestore.getPrestoreDataCount(), peakRssMiB(), rssBefore);
}

void benchTokenizer(int lines) {
    // The lines below run from 13800000000 to 13800999999 for a million lines, so each begins with
    // the listed prefix 138.
    const Mp::MobileToken token({"134", "135", "136", "137", "138", "139", "150", "151", "152",
                                 "157", "158", "159", "182", "187", "188", "130", "131", "132",
                                 "155", "156", "185", "186", "133", "153", "180", "189"});
    std::vector<std::string> file;
    file.reserve(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        std::string line = std::to_string(13800000000LL + i);
        // Each line ends up as a quoted number with a comma and CRLF, 16 bytes in all. The lines
        // are built ahead so that only the tokenizer is timed.
        line.insert(line.begin(), '"');
        line += "\",\r\n";
        file.push_back(std::move(line));
    }
    std::string output;
    int accepted = 0;
    auto start = Clock::now();
    for (const std::string& line : file)
        accepted += token(line, output) ? 1 : 0;
    std::printf("tokenizer: %d of %d lines accepted in %.3f s\n", accepted, lines,
                secondsSince(start));

    std::string text;
    for (int i = 0; i < lines; ++i) {
        // Each piece holds one mobile number between UTF-8 text and a 14-digit reference, a digit
        // run longer than a mobile number. A piece is 7 + 11 + 22 = 40 bytes, so a million of them
        // make 40 MB.
        text += "联系 ";
        text += std::to_string(13800000000LL + i);
        text += ", ref 12345678901234; ";
    }
    std::vector<std::string> found;
    start = Clock::now();
    token.exportMobileFromString(text, found);
    std::printf("tokenizer: %zu numbers found in %zu bytes of free text in %.3f s\n", found.size(),
                text.size(), secondsSince(start));
}

} // namespace

int main(int argc, char** argv) {
    const int claimRows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int dispatchCount = argc > 2 ? std::atoi(argv[2]) : 1000000;

    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the path is taken from the string
    // only afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::filesystem::path dir = pattern;
    {
        const std::string claimsPath = (dir / "claims.db").string();
        // The dispatch run has a database of its own, so rows of the claims run cannot enter its
        // queue count.
        const std::string dispatchPath = (dir / "dispatch.db").string();
        DataMag::ensureDatabase(claimsPath);
        DataMag::ensureDatabase(dispatchPath);
        // These two are declared ahead of the facades and so are destroyed after them.
        GlobalEvn env;
        DataMag::DataManager manager;
        {
            SmsDataInfoOp queue(claimsPath, "");
            benchClaims(queue, claimRows, 8);
        }
        SmsDataInfoOp queue(dispatchPath, "");
        PrestoreDataOp prestore(dispatchPath, "");
        benchDispatchAll(prestore, queue, dispatchCount);
    }
    benchTokenizer(1000000);
    // The block above has closed by now, so the facades are gone before their database files are
    // deleted.
    std::filesystem::remove_all(dir);
    return 0;
}
