// decodeDeliverPdu on each line of the input as PDU text, and on the line's
// octets as hex so the fuzzer reaches the fields directly. The lines share one
// store whose clock moves an hour per line, so parts meet and expire; each
// input starts afresh, so a finding replays on its own.
#include "FuzzChecks.h"
#include "engine/codec/PduCodec.h"

namespace {

void check(std::string_view pdu, Engine::ConcatenationStore& store,
           Engine::ConcatenationStore::Clock::time_point now) {
    const Engine::DeliverResult result = Engine::decodeDeliverPdu(pdu, store, now);
    if (result.undecodable) {
        FuzzChecks::require(result.sender.empty() && result.text.empty() && !result.partial);
        return;
    }
    FuzzChecks::require(!result.partial || result.text.empty());
    FuzzChecks::require(result.time.valid == result.time.time.isValid());
    FuzzChecks::requireUtf8(result.text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine::ConcatenationStore store;
    Engine::ConcatenationStore::Clock::time_point now{};
    std::string_view input = FuzzChecks::asText(data, size);
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        now += std::chrono::hours(1);
        check(line, store, now);
        check(FuzzChecks::toHex(line), store, now);
    }
    return 0;
}
