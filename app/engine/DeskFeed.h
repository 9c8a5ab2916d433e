#pragma once

#include "recstore/LiveFeedStore.h"
#include "recstore/PortControlStore.h"
#include "recstore/Records.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Engine {

// What a desk learnt from a shared database in one round: every port with
// its host and state, and the events of ports that other hosts drive.
struct DeskUpdate {
    std::vector<DataMag::PortStatus> ports;
    std::vector<DataMag::SmsInfoData> sends;
    std::vector<DataMag::SmsStatus> statuses;
    std::vector<DataMag::ReplyMessage> replies;
};

// Reads the ports and the new events of a database shared by several hosts,
// once a second on a thread of its own, and hands each round to the
// receiver (on that thread). Sends by the ports of this process's own port
// table are left out: its workers report them themselves. The feed starts
// with what happens after its first round.
class DeskFeed {
public:
    using Receiver = std::function<void(DeskUpdate)>;

    DeskFeed(std::string databasePath, std::string password, Receiver receiver,
             std::chrono::milliseconds interval = std::chrono::seconds(1));
    ~DeskFeed();
    DeskFeed(const DeskFeed&) = delete;
    DeskFeed& operator=(const DeskFeed&) = delete;

    void start();
    void stop();
    // One round on the calling thread; throws CADOException.
    DeskUpdate pollOnce();

private:
    void run();
    std::vector<DataMag::SmsInfoData> newSends(DataMag::LiveFeedStore& store);

    std::string databasePath_;
    std::string password_;
    Receiver receiver_;
    std::chrono::milliseconds interval_;
    bool primed_ = false;
    bool failing_ = false;
    std::time_t sendsFrom_ = 0; // seconds since the epoch
    int lastStatus_ = 0;
    int lastReply_ = 0;
    // Sends already handed on whose time is at or after sendsFrom_ less a
    // margin: rows of one second come over more than one round.
    std::map<std::string, std::time_t> seenSends_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace Engine
