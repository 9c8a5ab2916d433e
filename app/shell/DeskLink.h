#pragma once

#include "engine/DeskFeed.h"
#include "engine/PortRemoteControl.h"

#include <QObject>
#include <deque>
#include <memory>
#include <set>
#include <string>

class LiveEntryView;
class PortRowView;

// A desk on a database shared by several hosts: the port list shows every
// port of the database, and the live pages the events of the other hosts,
// read by a DeskFeed off the GUI thread and handed over on it. A status
// report or reply that a worker of this program posted and the database
// shows too is shown once. The ports this program drives are started and
// stopped at other desks' requests too, and their states written for them.
class DeskLink {
public:
    DeskLink(PortRowView* ports, LiveEntryView* sending, LiveEntryView* statuses,
             LiveEntryView* replies);
    ~DeskLink();
    DeskLink(const DeskLink&) = delete;
    DeskLink& operator=(const DeskLink&) = delete;

    void start(const std::string& databasePath, const std::string& password);

    // A record a local worker posted: false when the feed showed it already.
    bool takeLocal(const DataMag::SmsStatus& record);
    bool takeLocal(const DataMag::ReplyMessage& record);
    // A state (Engine::PortState) that a link of this program reported.
    void noteLocalState(int port, int state, const std::string& reason);

private:
    // Keys of the latest records shown, at most kKept.
    class RecentKeys {
    public:
        // False when the key was there already.
        bool insert(std::string key);

    private:
        static constexpr std::size_t kKept = 1000;
        std::deque<std::string> order_;
        std::set<std::string> keys_;
    };

    void apply(const Engine::DeskUpdate& update);

    PortRowView* ports_;
    LiveEntryView* sending_;
    LiveEntryView* statuses_;
    LiveEntryView* replies_;
    RecentKeys shown_;
    // The feed's rounds are queued to this object: once it is gone, a round
    // still on its way is dropped.
    std::unique_ptr<QObject> receiver_;
    std::unique_ptr<Engine::DeskFeed> feed_;
    std::unique_ptr<Engine::PortRemoteControl> control_;
};
