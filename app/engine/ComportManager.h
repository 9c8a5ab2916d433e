#pragma once

#include "corekit/Singleton.h"
#include "engine/LinkTimings.h"
#include "facade/HostStateOp.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Engine {

class ComThread;
class HostWatch;
class MainWindowSink;
class ReplyUploader;
struct PortEntry;

// The table of port entries, one per configured port, and the port workers.
// The table owns both; entries live until the manager is destroyed, which
// stops and joins the workers first.
class ComportManager : public Common::Singleton<ComportManager> {
public:
    ComportManager();
    ~ComportManager() override;

    // Inserts the entry under its port number; null (and the entry dropped)
    // when that number is already in the table.
    PortEntry* addPortEntry(std::unique_ptr<PortEntry> entry);
    PortEntry* findPortEntry(int portNumber) const;
    // Takes the entry out of the table and tells its worker to quit; the
    // entry itself lives on until the manager goes, since messages already
    // on their way to the window name it. Null when the number is not in
    // the table.
    PortEntry* retirePortEntry(int portNumber);
    // The first entry, by ascending port number, that no thread has bound.
    // Call with portTableLock() held.
    PortEntry* takeUnboundEntry() const;
    // Every entry, by ascending port number.
    std::vector<PortEntry*> entries() const;

    // Serialises a worker's taking and binding of an entry.
    std::mutex& portTableLock() { return portTableLock_; }

    // Creates and starts one worker; it binds itself to a free entry.
    ComThread& startThread(MainWindowSink* notifyWindow, const LinkTimings& timings = {});

    // Sets the entry's run flag and posts WM_PORT_RUN to its link; false (and
    // nothing changed) when no worker has bound the entry.
    static bool requestRun(PortEntry& entry, bool run);

    // Tells every link to stop, cuts their waits short and joins the workers.
    // The receiver of the engine's messages must not block in sendMessage
    // meanwhile (a worker may be announcing its entry).
    void stopAll();

    // The program's one reply uploader: started once, stopped by stopAll
    // (cutting an upload short) and by the destructor.
    void startReplyUploader(const LinkTimings& timings);
    void wakeReplyUploader();

    // The program's one host watch (heartbeat, port leases, silent hosts,
    // wake-ups): started once, stopped by stopAll after the links and by the
    // destructor. hostWatch() is null while none runs.
    void startHostWatch(HostStateOp hosts, const std::string& databasePath,
                        const LinkTimings& timings);
    HostWatch* hostWatch() const;

private:
    // Guards the map and the thread list; never held while a message is sent.
    mutable std::mutex tableMutex_;
    std::map<int, std::unique_ptr<PortEntry>> entries_;
    std::vector<std::unique_ptr<PortEntry>> retired_;
    std::vector<std::unique_ptr<ComThread>> threads_;
    std::mutex portTableLock_;
    std::mutex uploaderMutex_;
    std::unique_ptr<ReplyUploader> uploader_;
    mutable std::mutex watchMutex_;
    std::unique_ptr<HostWatch> hostWatch_;
};

} // namespace Engine
