#pragma once

#include <string>

namespace Engine {

// A queue row's delivery state changed (WM_DELIVERY_CHANGED).
struct DeliveryNotice {
    int queueId = 0;
    int state = 0; // DataMag::DeliveryState
    int code = 0;  // the failing TP-Status for a failed message
};

// What a link last read about its modem's network and SIM (WM_MODEM_HEALTH).
struct HealthNotice {
    int rssi = 99;         // AT+CSQ: 0..31, 99 unknown
    int registration = -1; // AT+CREG? stat; -1 not read
    std::string operatorName;
    std::string simState; // AT+CPIN?: "READY", "SIM PIN", ...
    std::string imsi;     // AT+CIMI
    bool ready = true;    // registered and SIM ready: the port may claim messages
    std::string reason;   // why it may not, when not ready

    // Signal in dBm (-113 .. -51), or 0 when unknown.
    int dbm() const { return rssi >= 0 && rssi <= 31 ? -113 + 2 * rssi : 0; }
    bool operator==(const HealthNotice&) const = default;
};

// The words of a delivery state in log lines and the daemon's output.
const char* deliveryWord(int state);

} // namespace Engine
