// Cutting modem responses into notification and listing entries.
#include "engine/codec/PduCodec.h"

namespace Engine {

std::vector<ResponseEntry> extractEntries(std::string_view response, std::string_view marker) {
    constexpr std::string_view kLineEnd = "\r\n";
    std::vector<ResponseEntry> entries;
    if (marker.empty())
        return entries;
    std::size_t from = 0;
    while (true) {
        const std::size_t found = response.find(marker, from);
        if (found == std::string_view::npos)
            break;
        const std::size_t headerStart = found + marker.size();
        const std::size_t headerEnd = response.find(kLineEnd, headerStart);
        if (headerEnd == std::string_view::npos)
            break; // the header line is still arriving
        const std::size_t pduStart = headerEnd + kLineEnd.size();
        const std::size_t pduEnd = response.find(kLineEnd, pduStart);
        ResponseEntry entry;
        entry.header = std::string(response.substr(headerStart, headerEnd - headerStart));
        entry.terminated = pduEnd != std::string_view::npos;
        entry.pdu = std::string(response.substr(
            pduStart, entry.terminated ? pduEnd - pduStart : std::string_view::npos));
        const bool terminated = entry.terminated;
        entries.push_back(std::move(entry));
        if (!terminated)
            break;
        // The CRLF that ends this PDU line may open the next marker.
        from = pduEnd;
    }
    return entries;
}

} // namespace Engine
