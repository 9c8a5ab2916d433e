#include "modemsim/ModemSimulator.h"

#include "SlavePort.h"
#include "modemsim/PduBuilder.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

using namespace ModemSim;
using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 10s;

// The worked example of the program's encoder: "abc" to 12345, 18 octets.
const std::string kSubmit = "0031000791682143F500080006006100620063";

std::string deliverPdu(const std::string& text, const std::string& sender = "8613912345678") {
    DeliverParams params;
    params.sender = sender;
    return buildDeliverPdu(params, text);
}

// Two parts of one UCS-2 message to 12345, reference 5 (as the program cuts a
// 71-unit text).
std::vector<std::string> twoPartSubmit() {
    const std::string head = "0071000791682143F5000800";
    std::string first = head + "8C" + "050003050201";
    for (int i = 0; i < 67; ++i) {
        first += "0061";
    }
    std::string second = head + "0E" + "050003050202" + "0062006200620062";
    return {first, second};
}

std::string cmgs(const std::string& pdu) {
    return "AT+CMGS=" + std::to_string(tpduLength(pdu)) + "\r";
}

// With echo on, every character typed comes back before the answer, the
// PDU after "> " included; ATE0 and ATE1 switch it, ATZ restores the start.
TEST(ModemSimulator, EchoesWhatIsTypedUntilAte0) {
    ModemSimulator modem;
    modem.setEcho(true);
    SlavePort port(modem.devicePath());
    EXPECT_EQ(port.exchange("AT\r"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(port.exchange(cmgs(kSubmit), "> "), cmgs(kSubmit) + "\r\n> ");
    EXPECT_EQ(port.exchange(kSubmit + "\x1a"), kSubmit + "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(port.exchange("ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_FALSE(modem.echoing());
    EXPECT_EQ(port.exchange("AT\r"), "\r\nOK\r\n");
    EXPECT_EQ(port.exchange("ATZ\r"), "\r\nOK\r\n");
    EXPECT_EQ(port.exchange("AT\r"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(port.exchange("ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(port.exchange("ATE1\r"), "\r\nOK\r\n");
    EXPECT_TRUE(modem.echoing());
}

TEST(ModemSimulator, AnswersTheLinkConversationOfInitSubmitListingAndDelete) {
    ModemSimulator modem;
    const std::string unread = deliverPdu("你好");
    const std::string read = deliverPdu("old");
    EXPECT_EQ(modem.storeSimMessage(unread, 0), 1);
    EXPECT_EQ(modem.storeSimMessage(read, 1), 2);
    SlavePort port(modem.devicePath());

    EXPECT_EQ(port.exchange("AT+CNMI=2,2,0,1,1\r"), "\r\nOK\r\n");
    EXPECT_EQ(port.exchange("AT+CMGF=0\r"), "\r\nOK\r\n");
    EXPECT_EQ(port.exchange("AT+CSCA?\r"), "\r\n+CSCA: \"+8613800100500\",145\r\n\r\nOK\r\n");
    modem.setSerialNumber("123456789012345");
    EXPECT_EQ(port.exchange("AT+CGSN\r"), "\r\n123456789012345\r\n\r\nOK\r\n");

    // Read messages first, then unread; listing the unread ones marks them read.
    const std::string readEntry =
        "\r\n+CMGL: 2,1,," + std::to_string(tpduLength(read)) + "\r\n" + read + "\r\n";
    const std::string unreadEntry =
        "+CMGL: 1,0,," + std::to_string(tpduLength(unread)) + "\r\n" + unread + "\r\n";
    EXPECT_EQ(port.exchange("AT+CMGL=1\r"), readEntry + "\r\nOK\r\n");
    EXPECT_EQ(port.exchange("AT+CMGL=0\r"), "\r\n" + unreadEntry + "\r\nOK\r\n");
    EXPECT_EQ(port.exchange("AT+CMGL=0\r"), "\r\nOK\r\n");

    EXPECT_EQ(port.exchange(cmgs(kSubmit), "> "), "\r\n> ");
    EXPECT_EQ(port.exchange(kSubmit + "\x1A\r"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(port.exchange(cmgs(kSubmit), "> "), "\r\n> ");
    EXPECT_EQ(port.exchange(kSubmit + "\x1A\r"), "\r\n+CMGS: 2\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.acceptedPdus(), (std::vector<std::string>{kSubmit, kSubmit}));

    EXPECT_EQ(port.exchange("AT+CMGD=1\r"), "\r\nOK\r\n");
    EXPECT_EQ(port.exchange("AT+CMGD=1\r"), "\r\nOK\r\n");
    EXPECT_EQ(modem.deleteCount(1), 2);
    EXPECT_EQ(modem.deleteCount(2), 0);
    ASSERT_EQ(modem.simMessages().size(), 1u);
    EXPECT_EQ(modem.simMessages()[0].index, 2);

    EXPECT_EQ(modem.commands(),
              (std::vector<std::string>{"AT+CNMI=2,2,0,1,1", "AT+CMGF=0", "AT+CSCA?", "AT+CGSN",
                                        "AT+CMGL=1", "AT+CMGL=0", "AT+CMGL=0", "AT+CMGS=18",
                                        "AT+CMGS=18", "AT+CMGD=1", "AT+CMGD=1"}));
}

TEST(ModemSimulator, AnswersOtherLinesLikeAModem) {
    ModemSimulator modem;
    SlavePort port(modem.devicePath());
    const struct {
        std::string sent;
        std::string answer;
    } cases[] = {
        {"AT\r", "\r\nOK\r\n"},           {"at\r", "\r\nOK\r\n"},
        {"\r\n  AT  \r", "\r\nOK\r\n"},   // blank lines and padding are ignored
        {"AT+CMGF=1\r", "\r\nERROR\r\n"}, // text mode is not offered
        {"AT+CMGL=9\r", "\r\nERROR\r\n"}, {"AT+CMGS=abc\r", "\r\nERROR\r\n"},
        {"ATD12345;\r", "\r\nERROR\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(port.exchange(c.sent, c.answer.substr(2)), c.answer) << c.sent;
    }
}

TEST(ModemSimulator, RefusesSubmitsAsToldAndChecksTheAnnouncedLength) {
    ModemSimulator modem;
    SlavePort port(modem.devicePath());

    modem.refusePrompts(1, "+CMS ERROR: 500");
    EXPECT_EQ(port.exchange(cmgs(kSubmit), "\r\n+CMS ERROR: 500\r\n"), "\r\n+CMS ERROR: 500\r\n");
    EXPECT_EQ(port.exchange(cmgs(kSubmit), "> "), "\r\n> ");

    modem.failSubmits(1, "ERROR");
    EXPECT_EQ(port.exchange(kSubmit + "\x1A\r", "ERROR\r\n"), "\r\nERROR\r\n");
    port.exchange(cmgs(kSubmit), "> ");
    EXPECT_EQ(port.exchange(kSubmit + "\x1A\r"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");

    // A length that does not match the PDU is refused as a modem refuses it.
    port.exchange("AT+CMGS=17\r", "> ");
    EXPECT_EQ(port.exchange(kSubmit + "\x1A\r", "304\r\n"), "\r\n+CMS ERROR: 304\r\n");
    port.exchange("AT+CMGS=18\r", "> ");
    EXPECT_EQ(port.exchange("0031zz\x1A\r", "304\r\n"), "\r\n+CMS ERROR: 304\r\n");

    // Escape abandons the PDU.
    port.exchange(cmgs(kSubmit), "> ");
    EXPECT_EQ(port.exchange(kSubmit + "\x1B"), "\r\nOK\r\n");
    EXPECT_EQ(modem.acceptedPdus().size(), 1u);
}

TEST(ModemSimulator, FailsOnlyTheFirstPartOfAConcatenatedMessageWhenTold) {
    ModemSimulator modem;
    modem.failFirstParts(true, "+CMS ERROR: 38");
    SlavePort port(modem.devicePath());
    const auto parts = twoPartSubmit();
    port.exchange(cmgs(parts[0]), "> ");
    EXPECT_EQ(port.exchange(parts[0] + "\x1A\r", "38\r\n"), "\r\n+CMS ERROR: 38\r\n");
    port.exchange(cmgs(parts[1]), "> ");
    EXPECT_EQ(port.exchange(parts[1] + "\x1A\r"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    port.exchange(cmgs(kSubmit), "> ");
    EXPECT_EQ(port.exchange(kSubmit + "\x1A\r"), "\r\n+CMGS: 2\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.acceptedPdus(), (std::vector<std::string>{parts[1], kSubmit}));
}

TEST(ModemSimulator, ReportsEachAcceptedSubmitWithAStatusReport) {
    ModemSimulator modem;
    modem.setStatusReportAfterSubmit(0x00);
    SlavePort port(modem.devicePath());
    port.exchange(cmgs(kSubmit), "> ");
    EXPECT_EQ(port.exchange(kSubmit + "\x1A\r"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");

    const std::string header = port.readUntil("\r\n+CDS: ");
    EXPECT_EQ(header, "\r\n+CDS: ");
    const std::string length = port.readUntil("\r\n");
    const std::string pdu = port.readUntil("\r\n");
    ASSERT_GE(pdu.size(), 2u);
    const std::string hex = pdu.substr(0, pdu.size() - 2);
    EXPECT_EQ(std::to_string(tpduLength(hex)) + "\r\n", length);
    // Service centre, then 06, the message reference 01 and the recipient
    // 8612345 as the submit addressed it; the status octet ends it.
    const std::size_t tpdu = 2 + 2 * std::stoul(hex.substr(0, 2), nullptr, 16);
    EXPECT_EQ(hex.substr(tpdu, 16), "06010791682143F5");
    EXPECT_EQ(hex.substr(hex.size() - 2), "00");
    EXPECT_EQ(hex.size(), tpdu + 16 + 28 + 2);
}

TEST(ModemSimulator, SendsInjectedMessagesButHoldsThemWhileAPduIsTyped) {
    ModemSimulator modem;
    SlavePort port(modem.devicePath());
    const std::string reply = deliverPdu("hi");
    const std::string cmt =
        "\r\n+CMT: ," + std::to_string(tpduLength(reply)) + "\r\n" + reply + "\r\n";

    modem.injectDeliver(reply);
    EXPECT_EQ(port.readUntil(reply + "\r\n"), cmt);

    StatusReportParams report;
    const std::string reportPdu = buildStatusReportPdu(report);
    modem.injectStatusReport(reportPdu);
    EXPECT_EQ(port.readUntil(reportPdu + "\r\n"),
              "\r\n+CDS: " + std::to_string(tpduLength(reportPdu)) + "\r\n" + reportPdu + "\r\n");

    // Once the prompt is out, the modem collects the PDU before anything else.
    port.exchange(cmgs(kSubmit), "> ");
    modem.injectDeliver(reply);
    modem.injectRaw("\r\nRING\r\n");
    EXPECT_EQ(port.exchange(kSubmit + "\x1A\r"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(port.readUntil("RING\r\n"), cmt + "\r\nRING\r\n");
}

// An incoming message can arrive while a command is still being answered.
TEST(ModemSimulator, LetsUnsolicitedOutputThroughDuringAnAnswerDelay) {
    ModemSimulator modem;
    constexpr auto delay = 1500ms;
    modem.setAnswerDelay("AT+CGSN", delay);
    SlavePort port(modem.devicePath());
    const std::string reply = deliverPdu("hi");

    const auto start = std::chrono::steady_clock::now();
    port.send("AT+CGSN\r");
    ASSERT_TRUE(modem.waitForCommand("AT+CGSN", kWait));
    modem.injectDeliver(reply);
    const std::string text = port.readUntil("OK\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, delay);
    const auto cmt = text.find("+CMT: ,");
    const auto serial = text.find("865432010012345");
    ASSERT_NE(cmt, std::string::npos) << text;
    ASSERT_NE(serial, std::string::npos) << text;
    EXPECT_LT(cmt, serial);
    // Other commands are not delayed.
    EXPECT_EQ(port.exchange("AT\r"), "\r\nOK\r\n");
}

TEST(ModemSimulator, SilentModemRecordsCommandsWithoutAnswering) {
    ModemSimulator modem;
    modem.setSilent(true);
    SlavePort port(modem.devicePath());
    port.send("AT+CGSN\r");
    ASSERT_TRUE(modem.waitForCommand("AT+CGSN", kWait));
    modem.setSilent(false);
    // Answers come in order, so nothing can have been sent for the first one.
    EXPECT_EQ(port.exchange("AT\r"), "\r\nOK\r\n");
}

TEST(ModemSimulator, GarbageNeverCompletesAnAnswerTheLinkWaitsFor) {
    ModemSimulator modem;
    modem.setGarbage(true, 7);
    SlavePort port(modem.devicePath());
    for (int i = 0; i < 50; ++i) {
        const std::string text = port.exchange("AT\r");
        ASSERT_GT(text.size(), 6u);
        EXPECT_EQ(text.substr(text.size() - 6), "\r\nOK\r\n");
        const std::string noise = text.substr(0, text.size() - 6);
        EXPECT_EQ(noise.find("OK"), std::string::npos) << noise;
        EXPECT_EQ(noise.find('>'), std::string::npos) << noise;
    }
    const std::string prompt = port.exchange(cmgs(kSubmit), "> ");
    EXPECT_EQ(prompt.substr(prompt.size() - 4), "\r\n> ");
    EXPECT_NE(port.exchange(kSubmit + "\x1A\r").find("\r\n+CMGS: 1\r\n\r\nOK\r\n"),
              std::string::npos);
}

TEST(ModemSimulator, AnswersOnlyAtTheRequiredBitRate) {
    ModemSimulator modem;
    modem.setRequiredBaud(57600);
    SlavePort port(modem.devicePath(), B115200);
    port.send("AT\r");
    ASSERT_TRUE(modem.waitForCommand("AT", kWait));
    port.setSpeed(B57600);
    EXPECT_EQ(port.exchange("AT\r"), "\r\nOK\r\n");

    modem.setRequiredBaud(9600, ModemSimulator::BaudMismatch::Garbage);
    port.send("AT\r");
    ASSERT_TRUE(modem.waitForCommand("AT", kWait, 3));
    port.setSpeed(B9600);
    const std::string text = port.exchange("AT\r");
    ASSERT_GT(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), "\r\nOK\r\n");
    for (char c : text.substr(0, text.size() - 6)) {
        EXPECT_GE(static_cast<unsigned char>(c), 0x80u);
    }
}

// Closing the port is what a modem sees as the control lines dropping: a
// half-typed PDU is dropped, and an answer the program did not read stays
// behind with the old connection.
TEST(ModemSimulator, StartsCleanWhenThePortIsClosedAndOpenedAgain) {
    ModemSimulator modem;
    EXPECT_FALSE(modem.isPortOpen());
    {
        SlavePort port(modem.devicePath());
        ASSERT_TRUE(modem.waitForPortOpen(true, kWait));
        EXPECT_EQ(port.exchange("AT+CMGS=18\r", "> "), "\r\n> ");
        port.send(kSubmit.substr(0, 10));
    }
    ASSERT_TRUE(modem.waitForPortOpen(false, kWait));
    {
        SlavePort port(modem.devicePath());
        ASSERT_TRUE(modem.waitForPortOpen(true, kWait));
        EXPECT_EQ(port.exchange("AT\r"), "\r\nOK\r\n");
        port.send("AT+CSQ\r");
        ASSERT_TRUE(modem.waitForCommand("AT+CSQ", kWait));
    }
    ASSERT_TRUE(modem.waitForPortOpen(false, kWait));
    SlavePort port(modem.devicePath());
    EXPECT_EQ(port.exchange("AT+CGSN\r"), "\r\n865432010012345\r\n\r\nOK\r\n");
    EXPECT_TRUE(modem.acceptedPdus().empty());
}

// A pty slave keeps an exclusive lock after the last close, which a serial
// port does not; without root the program could not open its port again.
TEST(ModemSimulator, LetsTheProgramReopenAPortItHeldExclusively) {
    ModemSimulator modem;
    {
        SlavePort port(modem.devicePath());
        ASSERT_EQ(::ioctl(port.fd(), TIOCEXCL), 0);
        ASSERT_TRUE(modem.waitForPortOpen(true, kWait));
    }
    ASSERT_TRUE(modem.waitForPortOpen(false, kWait));
    SlavePort port(modem.devicePath());
    EXPECT_EQ(port.exchange("AT\r"), "\r\nOK\r\n");
}

TEST(ModemSimulator, UnpluggingHangsUpTheSlaveAndRemovesTheLink) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("modemsim-" + std::to_string(::getpid()) + "-unplug");
    std::filesystem::create_directories(dir);
    const std::string link = (dir / "ttyModem").string();
    {
        ModemSimulator modem(link);
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), modem.devicePath());
        SlavePort port(link);
        EXPECT_EQ(port.exchange("AT\r"), "\r\nOK\r\n");

        modem.unplug();
        EXPECT_TRUE(modem.isUnplugged());
        pollfd pfd{port.fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&pfd, 1, 10000), 1);
        EXPECT_NE(pfd.revents & POLLHUP, 0);
        char byte = 0;
        const ssize_t got = ::read(port.fd(), &byte, 1);
        EXPECT_TRUE(got == 0 || (got < 0 && errno == EIO));
        EXPECT_EQ(::write(port.fd(), "AT\r", 3), -1);
        EXPECT_EQ(errno, EIO);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
        EXPECT_FALSE(std::filesystem::exists(modem.devicePath()));
        // What was recorded stays readable.
        EXPECT_EQ(modem.commands(), std::vector<std::string>{"AT"});
    }
    std::filesystem::remove_all(dir);
}

TEST(ModemSimulator, ReplacesAStaleLinkAndRemovesItOnDestruction) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("modemsim-" + std::to_string(::getpid()) + "-stale");
    std::filesystem::create_directories(dir);
    const auto link = dir / "ttyModem";
    std::filesystem::create_symlink("/dev/null", link);
    {
        ModemSimulator modem(link.string());
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), modem.devicePath());
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::filesystem::remove_all(dir);
}

TEST(ModemSimulator, WaitsAndCountsAcrossThreads) {
    ModemSimulator modem;
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> heard;
    modem.setPduListener([&](const std::string& pdu, int reference) {
        std::lock_guard lock(mutex);
        heard.emplace_back(pdu, reference);
    });
    EXPECT_FALSE(modem.waitForAcceptedPdus(1, 10ms));
    SlavePort port(modem.devicePath());
    for (int i = 0; i < 3; ++i) {
        port.send(cmgs(kSubmit));
        port.readUntil("> ");
        port.send(kSubmit + "\x1A\r");
    }
    ASSERT_TRUE(modem.waitForAcceptedPdus(3, kWait));
    port.readUntil("+CMGS: 3\r\n\r\nOK\r\n");
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard,
              (std::vector<std::pair<std::string, int>>{{kSubmit, 1}, {kSubmit, 2}, {kSubmit, 3}}));
}

} // namespace
