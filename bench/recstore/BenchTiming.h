#pragma once

// Timing helpers shared by the store benchmarks.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace BenchTiming {

using Clock = std::chrono::steady_clock;

inline double secondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Median of several runs, in milliseconds.
inline double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(secondsOf(work) * 1000.0);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of what each run measured itself, in milliseconds.
inline double medianOfMeasured(int runs, const std::function<double()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(work());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace BenchTiming
