// decodeStatusReportPdu on the input as PDU text and on its octets as hex.
#include "FuzzChecks.h"
#include "engine/codec/PduCodec.h"

namespace {

void check(std::string_view pdu) {
    const Engine::StatusReportResult result = Engine::decodeStatusReportPdu(pdu);
    if (result.undecodable) {
        FuzzChecks::require(result.recipient.empty() && result.status.empty());
        return;
    }
    FuzzChecks::require(result.status.size() == 2);
    FuzzChecks::require(result.time.valid == result.time.time.isValid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = FuzzChecks::asText(data, size);
    check(input);
    check(FuzzChecks::toHex(input));
    return 0;
}
