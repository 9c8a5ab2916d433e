// modemsim: a simulated GSM modem on a pseudo-terminal, for trying the
// program without hardware. See README.md.
#include "modemsim/ModemSimulator.h"
#include "modemsim/PduBuilder.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
    std::string link;
    int delayMs = 0;
    int submitDelayMs = -1; // -1: as --delay
    std::optional<int> cdsStatus;
    int injectEverySeconds = 0;
    int requiredBaud = 0;
    bool garbage = false;
    bool replyAfterSubmit = false;
    int linePace = 0;
    bool startInPrompt = false;
    std::vector<int> reportStatuses;
    int registration = 1;
    std::string pin;
    bool echo = false;
};

void usage(std::FILE* out) {
    std::fputs(
        "usage: modemsim [--link PATH] [--delay MS] [--cds [STATUS]] [--inject-every SECONDS]\n"
        "                [--required-baud BAUD] [--garbage] [--reply-after-submit] [--echo]\n"
        "                [--line-pace BAUD] [--submit-delay MS] [--start-in-prompt]\n"
        "                [--reports HEX[,HEX...]] [--registration STAT] [--pin PIN]\n"
        "Prints the device to open on stdout and runs until SIGINT or SIGTERM.\n"
        "\n"
        "  --link PATH             also make a symlink to the device at PATH\n"
        "  --delay MS              wait MS milliseconds before every answer\n"
        "  --cds [STATUS]          send a +CDS status report after each submit\n"
        "                          (TP-Status STATUS in hex, default 00 = delivered)\n"
        "  --inject-every SECONDS  send a +CMT reply every SECONDS\n"
        "  --required-baud BAUD    answer only while the line is set to BAUD bit/s\n"
        "  --garbage               put noise before every answer\n"
        "  --reply-after-submit    send a +CMT reply from the destination right\n"
        "                          behind the OK of each accepted submit\n"
        "  --echo                  echo commands as a modem fresh from power-up\n"
        "                          does (ATE0 turns it off, ATE1 on)\n"
        "  --line-pace BAUD        write to the program no faster than a line\n"
        "                          at BAUD bit/s would carry it\n"
        "  --submit-delay MS       wait MS before answering a submitted PDU (a real\n"
        "                          network takes about 2000); others wait --delay MS\n"
        "  --start-in-prompt       wait for a PDU after \"> \" from the start, as a\n"
        "                          modem left mid-submit; ESC clears it\n"
        "  --reports HEX[,HEX...]  the TP-Status octets of the reports sent for each\n"
        "                          accepted PDU, in order (20,00: still trying, then\n"
        "                          delivered)\n"
        "  --registration STAT     the AT+CREG? stat (1 home, 5 roaming, 0 not\n"
        "                          registered)\n"
        "  --pin PIN               the SIM asks for this PIN before it sends\n"
        "  -h, --help              print these options and exit\n"
        "  --version               print the version and exit\n",
        out);
}

std::optional<int> number(std::string_view text, int base = 10) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// "20,00" as {0x20, 0x00}.
bool parseStatuses(std::string_view text, std::vector<int>& statuses) {
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const auto status = number(text.substr(0, comma), 16);
        if (!status || *status > 0xFF) {
            return false;
        }
        statuses.push_back(*status);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return !statuses.empty();
}

// nullopt after printing the reason when the command line is wrong.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string_view value = hasValue ? argv[i + 1] : "";
        auto needNumber = [&](int& target) {
            const auto parsed = hasValue ? number(value) : std::nullopt;
            if (!parsed) {
                std::fprintf(stderr, "modemsim: %s needs a number\n", argv[i]);
                return false;
            }
            target = *parsed;
            ++i;
            return true;
        };
        if (arg == "--link" && hasValue) {
            options.link = value;
            ++i;
        } else if (arg == "--delay") {
            if (!needNumber(options.delayMs)) {
                return std::nullopt;
            }
        } else if (arg == "--inject-every") {
            if (!needNumber(options.injectEverySeconds)) {
                return std::nullopt;
            }
        } else if (arg == "--required-baud") {
            if (!needNumber(options.requiredBaud)) {
                return std::nullopt;
            }
        } else if (arg == "--cds") {
            // An optional TP-Status in hex follows; 00 (delivered) without it.
            const auto status = hasValue ? number(value, 16) : std::nullopt;
            options.cdsStatus = status.value_or(0);
            if (status) {
                ++i;
            }
        } else if (arg == "--reply-after-submit") {
            options.replyAfterSubmit = true;
        } else if (arg == "--echo") {
            options.echo = true;
        } else if (arg == "--line-pace") {
            if (!needNumber(options.linePace)) {
                return std::nullopt;
            }
        } else if (arg == "--submit-delay") {
            if (!needNumber(options.submitDelayMs)) {
                return std::nullopt;
            }
        } else if (arg == "--reports" && hasValue) {
            if (!parseStatuses(value, options.reportStatuses)) {
                std::fprintf(stderr, "modemsim: --reports needs hex octets separated by commas\n");
                return std::nullopt;
            }
            ++i;
        } else if (arg == "--registration") {
            if (!needNumber(options.registration)) {
                return std::nullopt;
            }
        } else if (arg == "--pin" && hasValue) {
            options.pin = value;
            ++i;
        } else if (arg == "--garbage") {
            options.garbage = true;
        } else if (arg == "--start-in-prompt") {
            options.startInPrompt = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("modemsim %s\n", OSTREL_VERSION);
            std::exit(0);
        } else {
            std::fprintf(stderr, "modemsim: unknown or incomplete option %s\n", argv[i]);
            usage(stderr);
            return std::nullopt;
        }
    }
    return options;
}

ModemSim::PduTime localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    ModemSim::PduTime time;
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    time.zoneQuarters = static_cast<int>(local.tm_gmtoff / 900);
    return time;
}

// A submitted PDU's answer waits this long; the network's part of a send.
void applySubmitDelay(ModemSim::ModemSimulator& modem, const Options& options) {
    if (options.submitDelayMs >= 0) {
        modem.setAnswerDelay(ModemSim::ModemSimulator::kPduAnswer,
                             std::chrono::milliseconds(options.submitDelayMs));
    }
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        return 2;
    }

    // Blocked before the simulator's thread starts, so only sigtimedwait
    // below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        ModemSim::ModemSimulator modem(options->link);
        modem.setAnswerDelay(std::chrono::milliseconds(options->delayMs));
        applySubmitDelay(modem, *options);
        modem.setStatusReportAfterSubmit(options->cdsStatus);
        modem.setRequiredBaud(options->requiredBaud);
        modem.setGarbage(options->garbage);
        modem.setReplyAfterSubmit(options->replyAfterSubmit);
        modem.setEcho(options->echo);
        modem.setLinePace(options->linePace);
        if (options->startInPrompt)
            modem.enterPrompt();
        modem.setRegistration(options->registration);
        modem.requirePin(options->pin);
        if (!options->reportStatuses.empty()) {
            modem.setReportPlan([statuses = options->reportStatuses](const std::string&, int, int) {
                return statuses;
            });
        }
        modem.setPduListener([](const std::string& pdu, int reference) {
            std::fprintf(stderr, "accepted +CMGS: %d %s\n", reference, pdu.c_str());
        });
        std::printf("%s\n", modem.devicePath().c_str());
        std::fflush(stdout);

        int replies = 0;
        while (true) {
            timespec wait{options->injectEverySeconds > 0 ? options->injectEverySeconds : 3600, 0};
            const int signal = sigtimedwait(&stopSignals, nullptr, &wait);
            if (signal == SIGINT || signal == SIGTERM) {
                break;
            }
            if (signal < 0 && errno == EAGAIN && options->injectEverySeconds > 0) {
                ModemSim::DeliverParams reply;
                reply.sender = "8613800138000";
                reply.time = localNow();
                modem.injectDeliver(
                    ModemSim::buildDeliverPdu(reply, "测试回复 " + std::to_string(++replies)));
                std::fprintf(stderr, "injected +CMT reply %d\n", replies);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "modemsim: %s\n", error.what());
        return 1;
    }
    return 0;
}
