#pragma once

#include "recstore/Records.h"

// What the main frame asks of the live pages when a sent/failed message, a
// status report or a reply arrives on a port (0 when no port is known). The
// record is the message's and is freed right after the call: a page that
// keeps data copies it. Each live page overrides the overload of its record
// type (add `using LiveEntryView::addLiveEntry;` to keep the others visible).
class LiveEntryView {
public:
    virtual ~LiveEntryView() = default;
    virtual void addLiveEntry(const DataMag::SmsInfoData& record, int port) {
        (void)record;
        (void)port;
    }
    virtual void addLiveEntry(const DataMag::SmsStatus& record, int port) {
        (void)record;
        (void)port;
    }
    virtual void addLiveEntry(const DataMag::ReplyMessage& record, int port) {
        (void)record;
        (void)port;
    }
};
