#pragma once

#include <cstddef>
#include <string_view>

namespace Engine {

// How text received from a modem is cut between what the handlers get now
// and what the next wait keeps: a "+CMT:"/"+CDS:" notice whose PDU line has
// not fully arrived, or the start of one at the very end, stays for later.
// The bytes from keepFrom on are kept; those before handUpTo are handed on.
// The two overlap by the line end that may both close a line and open the
// next notice.
struct ReceivedSplit {
    std::size_t handUpTo = 0;
    std::size_t keepFrom = 0;
};

// A notice longer than this without its line ends is not a notice in progress.
inline constexpr std::size_t kMaxUnfinishedNotice = 1024;

// Looks for unfinished text from `from` on (a notice's opening line end may
// be the two bytes before it), so text before an answer the wait has found is
// never kept.
ReceivedSplit splitReceived(std::string_view received, std::size_t from = 0);

// True when the part of received handed on now holds a "+CMT:" or "+CDS:" notice.
bool holdsHandleableNotice(std::string_view received);

} // namespace Engine
