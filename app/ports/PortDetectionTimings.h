#pragma once

// The waits of a detection run, in milliseconds. The default is a modem's
// real need; tests run the same logic with shorter values.
struct PortDetectionTimings {
    int answerTimeoutMs = 5000; // per probe: wait for "OK" CR after "AT" CR
};
