#pragma once

#include <string>

namespace Engine {

// When a link lists the SIM. With new messages routed to the line the SIM
// holds messages only from while the port was closed or when the modem
// stores one and says so ("+CMTI"), so listing after every message is wasted
// dialogue. The SIM is listed at start (by the initialisation), after a
// "+CMTI" notice, after every idle wait, and otherwise once per
// everyMessages messages; 1 lists after every cycle.
class SimListing {
public:
    static constexpr int kDefaultEveryMessages = 20;
    static constexpr const char* kSettingName = "SimListEveryMessages";

    explicit SimListing(int everyMessages = kDefaultEveryMessages);
    // The setting's value, or the default when it is missing or not a
    // positive number (logged).
    static int everyMessagesFromSettings();

    void messageHandled() { ++messages_; }
    void idled() { due_ = true; }
    // Notes a "+CMTI" notice in the text the modem sent.
    void noteReceived(const std::string& text);
    bool due() const { return due_ || messages_ >= everyMessages_; }
    void listed();

private:
    int everyMessages_;
    int messages_ = 0;
    bool due_ = false;
};

} // namespace Engine
