#pragma once

namespace Engine {

// Every wait of a modem link, in milliseconds. The defaults are the modem's
// real needs; tests run the same logic with shorter values.
struct LinkTimings {
    int commandMs = 5000;        // the short initialisation commands
    int listingMs = 120000;      // "AT+CMGL=%d" during initialisation and after each cycle
    int promptMs = 120000;       // the "> " prompt after "AT+CMGS=%d"
    int submitMs = 60000;        // the OK after a PDU
    int deleteMs = 120000;       // the OK after "AT+CMGD=%d"
    int idleMs = 10000;          // nothing to send: look again after this
    int pacingStepMs = 20;       // steps of the pacing wait
    int drainStepMs = 10;        // steps while output is still being transmitted
    int hourMs = 3600000;        // a port's speed is messages per this long
    int reconnectFirstMs = 1000; // the first pause before reopening a lost port
    int reconnectMaxMs = 60000;  // the pause doubles up to this
    // The reply uploader: the pause after a failed upload doubles from the
    // first value up to the second; the third bounds one request.
    int uploadFirstRetryMs = 30000;
    int uploadMaxRetryMs = 3600000;
    int uploadRequestMs = 30000;
    int healthMs = 300000; // an idle link reads its modem's network and SIM state this often
    // The host's heartbeat (and the renewal of its port leases) and the look
    // for silent hosts come this often.
    int heartbeatMs = 5000;
};

} // namespace Engine
