#pragma once

#include <string>
#include <string_view>

namespace ModemSim {

// What the simulated modem needs to know about a submitted SMS-SUBMIT: that
// it is well formed and as long as announced, where it goes, and which part
// of a concatenated message it is.
struct SubmitPdu {
    bool valid = false;
    int tpduLength = 0;      // octets after the service-centre address
    std::string destination; // address digits, fill digit dropped
    int destinationType = 0;
    bool statusReportRequested = false;
    int dataCoding = 0;
    bool concatenated = false;
    int reference = 0;
    int partCount = 0;
    int partNumber = 0;

    // A PDU that is not hex, not an SMS-SUBMIT or shorter than its fields
    // comes back with valid false.
    static SubmitPdu parse(std::string_view pduHex);
};

} // namespace ModemSim
