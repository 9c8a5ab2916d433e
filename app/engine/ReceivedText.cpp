#include "engine/ReceivedText.h"

#include "engine/codec/AtCommands.h"

#include <algorithm>

namespace Engine {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNoticeMarkers[] = {kDeliverMarker, kStatusReportMarker};

// Position of the first notice from `from` on whose header or PDU line is not
// yet ended, or npos.
std::size_t firstUnfinishedNotice(std::string_view received, std::size_t from) {
    std::size_t first = std::string_view::npos;
    for (const std::string_view marker : kNoticeMarkers) {
        for (std::size_t at = received.find(marker, from); at != std::string_view::npos;
             at = received.find(marker, at + kLineEnd.size())) {
            const std::size_t headerEnd = received.find(kLineEnd, at + marker.size());
            const bool finished =
                headerEnd != std::string_view::npos &&
                received.find(kLineEnd, headerEnd + kLineEnd.size()) != std::string_view::npos;
            if (!finished) {
                first = std::min(first, at);
                break;
            }
        }
    }
    return first;
}

// Length of the longest end of received (from `from` on) that a notice marker
// starts with, shorter than the marker itself.
std::size_t markerStartAtEnd(std::string_view received, std::size_t from) {
    const std::size_t available = received.size() - from;
    std::size_t longest = 0;
    for (const std::string_view marker : kNoticeMarkers) {
        for (std::size_t length = std::min(available, marker.size() - 1); length > longest;
             --length) {
            if (received.substr(received.size() - length) == marker.substr(0, length)) {
                longest = length;
                break;
            }
        }
    }
    return longest;
}

} // namespace

ReceivedSplit splitReceived(std::string_view received, std::size_t from) {
    from = std::min(from, received.size());
    const ReceivedSplit all{received.size(), received.size()};
    const std::size_t searchFrom = from >= kLineEnd.size() ? from - kLineEnd.size() : 0;
    ReceivedSplit split = all;
    const std::size_t unfinished = firstUnfinishedNotice(received, searchFrom);
    if (unfinished != std::string_view::npos) {
        split.keepFrom = unfinished;
        split.handUpTo = std::min(unfinished + kLineEnd.size(), received.size());
    } else {
        split.keepFrom = received.size() - markerStartAtEnd(received, from);
    }
    if (received.size() - split.keepFrom > kMaxUnfinishedNotice)
        return all;
    return split;
}

bool holdsHandleableNotice(std::string_view received) {
    const std::string_view handed = received.substr(0, splitReceived(received).handUpTo);
    return std::any_of(std::begin(kNoticeMarkers), std::end(kNoticeMarkers),
                       [handed](std::string_view marker) {
                           return handed.find(marker) != std::string_view::npos;
                       });
}

} // namespace Engine
