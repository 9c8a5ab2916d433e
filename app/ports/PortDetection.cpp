#include "ports/PortDetection.h"

#include "corekit/Log.h"
#include "engine/SerialPort.h"
#include "facade/ComportOp.h"
#include "ports/DecimalText.h"
#include "ports/PortDetectionObserver.h"
#include "recstore/CADOException.h"
#include "recstore/Records.h"

#include <algorithm>

namespace {

std::string com(int port) {
    return "Com" + std::to_string(port);
}

// The facades report database failures as exceptions; the run goes on with
// the next port and the log keeps the failure.
template <typename Call> void storeResult(const std::string& what, Call&& call) {
    try {
        call();
    } catch (const DataMag::CADOException& e) {
        Common::logMessage(what + " failed: " + e.getDescription(), Common::LogLevelError);
    }
}

} // namespace

PortDetection::PortDetection(PortDetectionObserver& observer, PortDetectionTimings timings)
    : observer_(observer), timings_(timings) {}

int PortDetection::upperBound(const std::string& rangeSetting) {
    if (rangeSetting.empty())
        return kDefaultBound;
    return std::max(DecimalText::toInt(rangeSetting), kMinimumBound);
}

int PortDetection::progressPosition(int port, int bound) {
    return static_cast<int>(static_cast<double>(port + 1) / bound * 100.0);
}

void PortDetection::run(int bound, const std::atomic<bool>& cancel) {
    Engine::SerialPort serial;
    int foundRate = -1;
    for (int port = 2; port < bound && !cancel.load(); ++port) {
        observer_.setTitle("开始检测" + com(port) + "***********");
        observer_.setProgress(progressPosition(port, bound));
        if (foundRate == -1) {
            const int rate = findRate(serial, port);
            if (rate > 0) {
                recordFound(port, rate);
                foundRate = rate;
            } else if (rate == 0) {
                recordBusy(port);
            } else if (rate == kUnjudgedRate) {
                recordUnjudged(port, serial.openError());
            } else {
                recordMissing(port);
            }
        } else {
            // Identical modems are the rule: once one answered, later ports
            // are tried at its rate only.
            switch (probePort(serial, port, foundRate)) {
            case ProbeResult::Answered:
                recordFound(port, foundRate);
                break;
            case ProbeResult::NoAnswer:
                recordMissing(port);
                break;
            case ProbeResult::Busy:
                recordBusy(port);
                break;
            case ProbeResult::Unjudged:
                recordUnjudged(port, serial.openError());
                break;
            }
        }
        observer_.setTitle("结束检测" + com(port) + "***********");
    }
}

int PortDetection::findRate(Engine::SerialPort& serial, int port) {
    for (auto rate = kBaudRates.rbegin(); rate != kBaudRates.rend(); ++rate) {
        observer_.setTitle("针对端口" + com(port) + ",测试波特率为" + std::to_string(*rate));
        switch (probePort(serial, port, *rate)) {
        case ProbeResult::Answered:
            return *rate;
        case ProbeResult::Busy:
            // Held open by someone else: no other rate gets further.
            return 0;
        case ProbeResult::Unjudged:
            return kUnjudgedRate; // nor for a device that refuses to open
        case ProbeResult::NoAnswer:
            break;
        }
    }
    return -1;
}

PortDetection::ProbeResult PortDetection::probePort(Engine::SerialPort& serial, int port,
                                                    int rate) {
    const Engine::SerialPort::OpenResult opened = serial.open(port, std::to_string(rate));
    if (opened == Engine::SerialPort::OpenResult::Busy)
        return ProbeResult::Busy;
    if (opened == Engine::SerialPort::OpenResult::Failed)
        return ProbeResult::Unjudged;
    if (opened != Engine::SerialPort::OpenResult::Opened)
        return ProbeResult::NoAnswer;
    serial.discardPending();
    const bool answered = serial.write("AT\r") && serial.waitFor("OK\r", timings_.answerTimeoutMs);
    serial.close();
    if (!answered)
        return ProbeResult::NoAnswer;
    observer_.addFoundRow(com(port) + " 连接成功,并且检测到GSM接口设备",
                          std::to_string(rate) + " bit/s");
    return ProbeResult::Answered;
}

void PortDetection::recordFound(int port, int rate) {
    observer_.setTitle("检测到" + com(port) + ",波特率为" + std::to_string(rate));
    DataMag::ComPortData row;
    row.Index = port;
    row.Band = std::to_string(rate);
    storeResult("saving detected " + com(port),
                [&row] { ComportOp::getSingleton().saveComport(row); });
}

void PortDetection::recordMissing(int port) {
    storeResult("removing " + com(port), [port] { ComportOp::getSingleton().removeComport(port); });
}

void PortDetection::recordUnjudged(int port, const std::string& reason) {
    // Only a device that is not there removes a port; this one may be a
    // configured modem that the program may not open right now.
    Common::logMessage("port detection: " + com(port) + " cannot be opened (" + reason +
                           "); its configuration is kept",
                       Common::LogLevelWarning);
    observer_.addFoundRow(com(port) + " 无法打开: " + reason, "-");
}

void PortDetection::recordBusy(int port) {
    // A port in use is most likely a modem this program is sending on; its
    // configuration is kept.
    Common::logMessage("port detection: " + com(port) + " is in use, skipped",
                       Common::LogLevelInfo);
}
