#pragma once

#include "ports/PortDetectionTimings.h"

#include <array>
#include <atomic>
#include <string>

class PortDetectionObserver;

namespace Engine {
class SerialPort;
}

// One detection run over Com2 .. Com(bound - 1): every port that answers "AT"
// with "OK" is saved with the baud rate that worked, every port that does not
// exist or does not answer is removed, and a port that is held open (by a
// running port worker or another program) is left as it is. Plain C++; the
// dialog runs it on its worker thread.
class PortDetection {
public:
    // Unjudged: the device is there but could not be opened (permission,
    // I/O error): the port's configuration is kept.
    enum class ProbeResult { Answered, NoAnswer, Busy, Unjudged };

    // Tried from the last to the first until one answers.
    static constexpr std::array<int, 5> kBaudRates{9600, 19200, 38400, 57600, 115200};
    static constexpr int kDefaultBound = 100;
    // findRate's answer for a device that exists but cannot be opened.
    static constexpr int kUnjudgedRate = -2;
    static constexpr int kMinimumBound = 60;

    explicit PortDetection(PortDetectionObserver& observer, PortDetectionTimings timings = {});

    // The upper bound from the "TestComportRange" text: empty gives 100,
    // anything else is read as a number and raised to at least 60.
    static int upperBound(const std::string& rangeSetting);
    // Share of the range done when port is probed, 0 to 100.
    static int progressPosition(int port, int bound);

    // Probes every port of the range; a set cancel flag ends the run before
    // the next port.
    void run(int bound, const std::atomic<bool>& cancel);

    // Opens port at rate, sends "AT" CR and waits for "OK" CR. An answer adds
    // a result row. The serial port is closed again on every path.
    ProbeResult probePort(Engine::SerialPort& serial, int port, int rate);

private:
    // Tries every rate; the rate that answered, -1 when none did, 0 when the
    // port is busy.
    int findRate(Engine::SerialPort& serial, int port);
    void recordFound(int port, int rate);
    void recordMissing(int port);
    void recordUnjudged(int port, const std::string& reason);
    void recordBusy(int port);

    PortDetectionObserver& observer_;
    PortDetectionTimings timings_;
};
