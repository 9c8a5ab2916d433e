#pragma once

#include <string>
#include <vector>

namespace Engine {

class ComProcessWnd;

// The text stored for a message whose decoded text is empty: a part of a long
// message still waiting for the others, or an empty message.
inline constexpr const char* kIncompleteReplyText = "接收到长短信，或空短信";

// Stores what waits in the spool beside the database, once it takes writes
// again; a failure is logged and the records stay spooled.
void replayIncomingSpool();

// The reply text for a decoded text: the text itself, or the placeholder.
std::string markReplyText(const std::string& decodedText);

// Every "+CMT:" entry of a response: uploaded when it has text, posted to the
// main window, stored as a reply of the link's port. Returns the storage
// indexes of listed parts whose message such an entry completed.
std::vector<int> handleDeliverNotices(const std::string& text, ComProcessWnd& link);
// Every "+CDS:" entry: posted and stored as a status report.
void handleStatusNotices(const std::string& text, ComProcessWnd& link);
// One status report PDU: matched to its sent part, posted when post is set,
// and stored. True when it may leave the SIM (stored, or undecodable).
bool storeStatusReport(const std::string& pdu, ComProcessWnd& link, bool post);
// Every "+CMGL:" entry: stored (and uploaded) but not posted. Returns the
// storage indexes, in listing order, of the messages that may leave the SIM:
// those stored, and those that cannot be decoded (their PDU is logged). A
// part of a long message leaves only with the rest of its message; a listed
// status report is stored as one.
std::vector<int> handleListing(const std::string& text, ComProcessWnd& link);

} // namespace Engine
