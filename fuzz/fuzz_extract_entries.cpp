// extractEntries with each of the four markers over the input as a response.
#include "FuzzChecks.h"
#include "engine/codec/AtCommands.h"
#include "engine/codec/PduCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view response = FuzzChecks::asText(data, size);
    for (std::string_view marker : Engine::kResponseMarkers) {
        const auto entries = Engine::extractEntries(response, marker);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Engine::ResponseEntry& entry = entries[i];
            FuzzChecks::require(entry.header.find("\r\n") == std::string::npos);
            FuzzChecks::require(entry.pdu.find("\r\n") == std::string::npos);
            // Only the last entry may lack its CRLF.
            FuzzChecks::require(entry.terminated || i + 1 == entries.size());
            FuzzChecks::require(entry.header.size() + entry.pdu.size() <= response.size());
        }
    }
    return 0;
}
