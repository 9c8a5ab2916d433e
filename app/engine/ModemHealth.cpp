#include "engine/ModemHealth.h"

#include <charconv>
#include <string>

namespace Engine {

namespace {

// The text after "<marker>" up to the end of its line, or nullopt.
std::optional<std::string_view> lineAfter(std::string_view answer, std::string_view marker) {
    const std::size_t at = answer.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = answer.substr(at + marker.size());
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);
    return rest;
}

std::optional<int> integer(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// 1 home network, 5 roaming.
bool registered(int stat) {
    return stat == 1 || stat == 5;
}

} // namespace

std::optional<int> ModemHealth::signalOf(std::string_view answer) {
    const auto rest = lineAfter(answer, "+CSQ:");
    return rest ? integer(*rest) : std::nullopt;
}

std::optional<int> ModemHealth::registrationOf(std::string_view answer) {
    const auto rest = lineAfter(answer, "+CREG:");
    if (!rest)
        return std::nullopt;
    // "+CREG: <n>,<stat>[,...]"; a bare "+CREG: <stat>" is the unsolicited form.
    const std::size_t comma = rest->find(',');
    return integer(comma == std::string_view::npos ? *rest : rest->substr(comma + 1));
}

std::string ModemHealth::operatorOf(std::string_view answer) {
    const auto rest = lineAfter(answer, "+COPS:");
    if (!rest)
        return {};
    const std::size_t open = rest->find('"');
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = rest->find('"', open + 1);
    return std::string(rest->substr(
        open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
}

std::string ModemHealth::simStateOf(std::string_view answer) {
    const auto rest = lineAfter(answer, "+CPIN:");
    return rest ? std::string(*rest) : std::string();
}

std::string ModemHealth::imsiOf(std::string_view answer) {
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = answer.size();
        const std::string_view line = answer.substr(start, end - start);
        if (line.size() >= 6 && line.size() <= 15 &&
            line.find_first_not_of("0123456789") == std::string_view::npos)
            return std::string(line);
        start = end + 1;
    }
    return {};
}

void ModemHealth::poll(const Ask& ask, const std::string& pin) {
    HealthNotice next;
    // A modem that does not know a command is taken as fine on that point, so
    // a port never stops for a query its modem lacks.
    if (const auto answer = ask("AT+CPIN?")) {
        next.simState = simStateOf(*answer);
        // A PIN the SIM refused is not sent again: a few wrong tries lock
        // the SIM. A changed setting is tried once.
        if (next.simState == "SIM PIN" && !pin.empty() && pin == refusedPin_) {
            next.reason = "the SIM refused the PIN of the settings";
        } else if (next.simState == "SIM PIN" && !pin.empty()) {
            if (ask("AT+CPIN=\"" + pin + "\"")) {
                refusedPin_.clear();
                if (const auto again = ask("AT+CPIN?"))
                    next.simState = simStateOf(*again);
            } else {
                refusedPin_ = pin;
                next.reason = "the SIM refused the PIN of the settings";
            }
        }
    }
    if (const auto answer = ask("AT+CSQ"))
        next.rssi = signalOf(*answer).value_or(99);
    if (const auto answer = ask("AT+CREG?"))
        next.registration = registrationOf(*answer).value_or(-1);
    if (const auto answer = ask("AT+COPS?"))
        next.operatorName = operatorOf(*answer);
    if (const auto answer = ask("AT+CIMI"))
        next.imsi = imsiOf(*answer);

    if (!next.simState.empty() && next.simState != "READY") {
        next.ready = false;
        if (next.reason.empty())
            next.reason = next.simState == "SIM PIN" && pin.empty()
                              ? "the SIM asks for a PIN and none is set"
                              : "the SIM is not ready (" + next.simState + ")";
    } else if (next.registration >= 0 && !registered(next.registration)) {
        next.ready = false;
        next.reason = "the modem is not registered on the network (+CREG stat " +
                      std::to_string(next.registration) + ")";
    } else {
        next.reason.clear();
    }
    reading_ = next;
}

} // namespace Engine
