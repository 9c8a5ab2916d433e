// The serial port on a pseudo-terminal: device names, bit rates, exclusive
// open, waits that keep the thread's messages going, and an unplugged device.

#include "engine/SerialPort.h"

#include "EngineFixture.h"
#include "engine/MessageQueue.h"
#include "engine/MessageWindow.h"

#include <future>
#include <thread>

namespace {

using Engine::SerialPort;
using OpenResult = Engine::SerialPort::OpenResult;

TEST(SerialPortNames, PortNumbersMapToDevices) {
    const std::pair<int, const char*> cases[] = {
        {1, "/dev/ttyS0"},
        {32, "/dev/ttyS31"},
        {33, "/dev/ttyUSB0"},
        {64, "/dev/ttyUSB31"},
        {65, "/dev/ttyACM0"},
        {96, "/dev/ttyACM31"},
        {0, ""},
        {97, ""},
        {-3, ""},
    };
    for (const auto& [port, device] : cases)
        EXPECT_EQ(SerialPort::defaultDevicePath(port), device) << port;
}

TEST(SerialPortNames, BandTextGivesTheBitRateOrFallsBackTo115200) {
    const std::pair<const char*, int> cases[] = {
        {"9600", 9600},    {"57600", 57600}, {" 19200", 19200}, {"", 115200},
        {"-9600", 115200}, {"abc", 115200},  {"12345", 115200}, {"0", 115200},
    };
    for (const auto& [band, rate] : cases)
        EXPECT_EQ(SerialPort::bitRateFor(band), rate) << '"' << band << '"';
}

class SerialPortTest : public EngineFixture {};

TEST_F(SerialPortTest, DeviceSettingOverridesTheFixedMapping) {
    settings_->setItemValue("Comport3Device", "/dev/serial/by-id/usb-modem");
    EXPECT_EQ(SerialPort::devicePathFor(3), "/dev/serial/by-id/usb-modem");
    EXPECT_EQ(SerialPort::devicePathFor(4), "/dev/ttyS3");
}

TEST_F(SerialPortTest, OpenTellsBusyMissingAndFailedApart) {
    ModemSim::ModemSimulator modem;
    SerialPort first;
    ASSERT_EQ(first.openDevice(modem.devicePath(), 115200), OpenResult::Opened);
    SerialPort second;
    EXPECT_EQ(second.openDevice(modem.devicePath(), 115200), OpenResult::Busy);
    EXPECT_EQ(second.openDevice((dir() / "absent").string(), 9600), OpenResult::Missing);
    EXPECT_EQ(second.openDevice("/dev/null", 9600), OpenResult::Failed); // not a terminal
    EXPECT_FALSE(second.isOpen());
    first.close();
    EXPECT_EQ(second.openDevice(modem.devicePath(), 115200), OpenResult::Opened);
}

TEST_F(SerialPortTest, LineRunsAtTheBandRate) {
    ModemSim::ModemSimulator modem;
    modem.setRequiredBaud(9600); // silent at any other rate
    settings_->setItemValue("Comport4Device", modem.devicePath());
    for (const auto& [band, answered] : {std::pair{"9600", true}, std::pair{"", false}}) {
        SerialPort port;
        ASSERT_EQ(port.open(4, band), OpenResult::Opened);
        ASSERT_TRUE(port.write("AT\r"));
        EXPECT_EQ(port.waitFor("OK\r\n", answered ? 10000 : 300), answered) << '"' << band << '"';
    }
}

// Counts messages; used to see dispatch from inside a wait.
class CountingWindow : public Engine::MessageWindow {
public:
    void handleMessage(Engine::EngineMessage&) override { ++handled; }
    int handled = 0;
};

TEST_F(SerialPortTest, WaitDispatchesThreadMessagesAndFindsTheAnswer) {
    ModemSim::ModemSimulator modem;
    modem.setAnswerDelay("AT", 300ms);
    SerialPort port;
    ASSERT_EQ(port.openDevice(modem.devicePath(), 115200), OpenResult::Opened);
    CountingWindow window;
    Engine::MessageQueue& own = Engine::MessageQueue::current();
    std::thread poster([&] {
        Engine::EngineMessage message;
        message.id = Engine::WM_PORT_RUN;
        own.post(window, std::move(message));
    });
    poster.join();
    ASSERT_TRUE(port.write("AT\r"));
    EXPECT_EQ(port.pendingOutput(), 0);
    EXPECT_TRUE(port.waitFor("OK\r\n", 10000));
    EXPECT_EQ(window.handled, 1); // dispatched while the answer was awaited
    EXPECT_EQ(port.takeReceived(), "\r\nOK\r\n");
    EXPECT_EQ(port.takeReceived(), "");
    EXPECT_FALSE(port.waitFor("OK\r\n", 50)); // nothing more comes
}

TEST_F(SerialPortTest, UnpluggedDeviceEndsTheWaitAndIsReportedLost) {
    ModemSim::ModemSimulator modem;
    SerialPort port;
    ASSERT_EQ(port.openDevice(modem.devicePath(), 115200), OpenResult::Opened);
    auto waited = std::async(std::launch::async, [&] {
        // A thread of its own: the wait keeps its own queue.
        return port.waitFor("never", 600000);
    });
    modem.unplug();
    EXPECT_FALSE(waited.get());
    EXPECT_TRUE(port.deviceLost());
    EXPECT_FALSE(port.write("AT\r"));
}

TEST_F(SerialPortTest, QuitOfTheThreadsQueueCutsTheWaitShort) {
    ModemSim::ModemSimulator modem;
    modem.setSilent(true);
    SerialPort port;
    ASSERT_EQ(port.openDevice(modem.devicePath(), 115200), OpenResult::Opened);
    Engine::MessageQueue queue;
    std::promise<void> started;
    auto waited = std::async(std::launch::async, [&] {
        const Engine::MessageQueue::ThreadBinding binding(queue);
        started.set_value();
        return port.waitFor("OK\r\n", 600000);
    });
    started.get_future().wait();
    queue.quit();
    EXPECT_FALSE(waited.get());
    EXPECT_FALSE(port.deviceLost());
}

} // namespace
