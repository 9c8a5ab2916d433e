// How fast the simulator answers, so engine figures measured against it can
// be told apart from the simulator's own cost.
#include "modemsim/ModemSimulator.h"
#include "modemsim/PduBuilder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

class Port {
public:
    explicit Port(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        if (fd_ < 0) {
            throw std::runtime_error("open " + path);
        }
        termios settings{};
        ::tcgetattr(fd_, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(fd_, TCSANOW, &settings);
    }
    ~Port() { ::close(fd_); }

    void exchange(const std::string& bytes, const std::string& until) {
        if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("write");
        }
        std::string got;
        while (got.find(until) == std::string::npos) {
            char buffer[512];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                throw std::runtime_error("read");
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
};

void commandRoundTrip(benchmark::State& state) {
    ModemSim::ModemSimulator modem;
    Port port(modem.devicePath());
    for (auto _ : state) {
        port.exchange("AT\r", "OK\r\n");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(commandRoundTrip)->UseRealTime();

// AT+CMGS, the prompt, a 67-unit UCS-2 part and its answer.
void submitRoundTrip(benchmark::State& state) {
    ModemSim::ModemSimulator modem;
    Port port(modem.devicePath());
    std::string pdu = "0071000D91683119325476F80008008C050003010201";
    for (int i = 0; i < 67; ++i) {
        pdu += "4F60";
    }
    const std::string command = "AT+CMGS=" + std::to_string(ModemSim::tpduLength(pdu)) + "\r";
    for (auto _ : state) {
        port.exchange(command, "> ");
        port.exchange(pdu + "\x1A\r", "OK\r\n");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(submitRoundTrip)->UseRealTime();

void buildConcatenatedUcs2(benchmark::State& state) {
    ModemSim::DeliverParams params;
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "你";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ModemSim::buildConcatenatedDeliverPdus(params, text));
    }
}
BENCHMARK(buildConcatenatedUcs2);

} // namespace

BENCHMARK_MAIN();
