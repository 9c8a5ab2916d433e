// Wall time of detection runs over Com2 .. Com99: every device missing, and
// four simulated modems among missing devices.
#include "ApplicationCore.h"
#include "facade/SystemSettingOp.h"
#include "modemsim/ModemSimulator.h"
#include "ports/PortDetection.h"
#include "ports/PortDetectionObserver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class CountingObserver : public PortDetectionObserver {
public:
    void setTitle(const std::string&) override { ++titles; }
    void setProgress(int) override { ++positions; }
    void addFoundRow(const std::string&, const std::string&) override { ++found; }
    int titles = 0, positions = 0, found = 0;
};

void pointAt(int port, const std::string& device) {
    SystemSettingOp::getSingleton().setItemValue("Comport" + std::to_string(port) + "Device",
                                                 device);
}

double runMs(CountingObserver& observer) {
    PortDetection detection(observer);
    std::atomic<bool> cancel{false};
    const auto start = std::chrono::steady_clock::now();
    detection.run(PortDetection::kDefaultBound, cancel);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ostrel-ports-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path dir = pattern;
    std::filesystem::current_path(dir);
    {
        ApplicationCore core;
        core.initialize();
        for (int port = 2; port < PortDetection::kDefaultBound; ++port)
            pointAt(port, (dir / ("missing" + std::to_string(port))).string());

        CountingObserver missing;
        const double allMissing = runMs(missing);
        std::printf("98 missing ports, 5 rates each: %.1f ms (%.0f us per port)\n", allMissing,
                    allMissing * 1000.0 / 98);

        std::vector<std::unique_ptr<ModemSim::ModemSimulator>> modems;
        for (int port = 2; port < 6; ++port) {
            modems.push_back(std::make_unique<ModemSim::ModemSimulator>());
            pointAt(port, modems.back()->devicePath());
        }
        CountingObserver four;
        const double withModems = runMs(four);
        std::printf("4 modems answering at 115200 + 94 missing ports: %.1f ms, %d found\n",
                    withModems, four.found);
    }
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
