#pragma once

#include "engine/EngineNotices.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// Reads a modem's signal, registration, operator, SIM state and IMSI, and
// unlocks a SIM that asks for its PIN. It only asks; the link decides when
// (at start, then while idle, never during a submit).
class ModemHealth {
public:
    // Sends one command and returns the modem's whole answer when it ended
    // in OK, nullopt on an error or no answer.
    using Ask = std::function<std::optional<std::string>(std::string_view command)>;

    // pin: the SIM's PIN from the settings, empty when none is set. It is
    // sent to the modem only and never logged.
    void poll(const Ask& ask, const std::string& pin);

    const HealthNotice& reading() const { return reading_; }
    bool ready() const { return reading_.ready; }

    // Parsers of the single answers, public for tests.
    static std::optional<int> signalOf(std::string_view answer);       // "+CSQ: 24,99"
    static std::optional<int> registrationOf(std::string_view answer); // "+CREG: 0,1"
    static std::string operatorOf(std::string_view answer);            // +COPS: 0,0,"NAME"
    static std::string simStateOf(std::string_view answer);            // "+CPIN: READY"
    static std::string imsiOf(std::string_view answer);                // a line of digits

private:
    HealthNotice reading_;
    std::string refusedPin_; // held only to not send it again
};

} // namespace Engine
