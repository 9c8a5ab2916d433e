/*
 * Keeps the table of ports and the workers that serve them, and shuts everything down in a fixed
 * order. Workers pick their entries themselves, so a new entry is served only once a worker starts
 * and finds it unbound. The table mutex covers single lookups and changes, while the separate port
 * table lock spans a worker's whole search and binding; a worker takes the port table lock first
 * and the table mutex inside it. Entries are handed out as raw pointers, which retiring does not
 * invalidate.
 */
#include "engine/ComportManager.h"

#include "engine/ComThread.h"
#include "engine/HostWatch.h"
#include "engine/PortEntry.h"
#include "engine/ReplyOutbox.h"

namespace Engine {

ComportManager::ComportManager() = default;

ComportManager::~ComportManager() {
    // Workers hold raw pointers to entries, so they must be joined before the members are
    // destroyed.
    stopAll();
}

PortEntry* ComportManager::addPortEntry(std::unique_ptr<PortEntry> entry) {
    if (!entry)
        return nullptr;
    std::lock_guard lock(tableMutex_);
    // The null is a placeholder that no reader sees, since the lock is held until the entry is
    // moved in.
    auto [it, inserted] = entries_.try_emplace(entry->portNumber, nullptr);
    if (!inserted)
        return nullptr;
    it->second = std::move(entry);
    return it->second.get();
}

PortEntry* ComportManager::findPortEntry(int portNumber) const {
    std::lock_guard lock(tableMutex_);
    const auto it = entries_.find(portNumber);
    return it == entries_.end() ? nullptr : it->second.get();
}

PortEntry* ComportManager::retirePortEntry(int portNumber) {
    ComThread* worker = nullptr;
    PortEntry* retired = nullptr;
    {
        std::lock_guard lock(tableMutex_);
        const auto it = entries_.find(portNumber);
        if (it == entries_.end())
            return nullptr;
        retired = it->second.get();
        worker = retired->thread.load();
        retired->runFlag.store(0);
        // Moving the entry keeps its address valid while freeing its number: after port 7 is
        // retired, a new entry 7 can be added beside the old one.
        retired_.push_back(std::move(it->second));
        entries_.erase(it);
    }
    // Joined with the others by stopAll: the worker may be cutting a wait short.
    if (worker)
        worker->requestStop();
    return retired;
}

PortEntry* ComportManager::takeUnboundEntry() const {
    std::lock_guard lock(tableMutex_);
    // The map is sorted by port number: with ports 3, 5 and 8 and only 3 bound, this returns 5.
    // Nothing is marked as taken here; the caller must store its thread pointer before letting go
    // of portTableLock.
    for (const auto& [number, entry] : entries_) {
        if (entry->thread.load() == nullptr)
            return entry.get();
    }
    return nullptr;
}

std::vector<PortEntry*> ComportManager::entries() const {
    std::lock_guard lock(tableMutex_);
    std::vector<PortEntry*> all;
    all.reserve(entries_.size());
    for (const auto& [number, entry] : entries_)
        all.push_back(entry.get());
    return all;
}

ComThread& ComportManager::startThread(MainWindowSink* notifyWindow, const LinkTimings& timings) {
    auto thread = std::make_unique<ComThread>(notifyWindow, timings);
    ComThread& started = *thread;
    {
        std::lock_guard lock(tableMutex_);
        // Listed before it starts, so stopAll can find a worker as soon as it runs.
        threads_.push_back(std::move(thread));
    }
    started.start();
    return started;
}

bool ComportManager::requestRun(PortEntry& entry, bool run) {
    ComThread* thread = entry.thread.load();
    if (!thread)
        return false;
    // Stored before the post, so the flag is already current when the link handles the message. If
    // the worker's queue has quit, the result is false although the flag was changed.
    entry.runFlag.store(run ? 1 : 0);
    return thread->postRunRequest();
}

void ComportManager::startReplyUploader(const LinkTimings& timings) {
    std::lock_guard lock(uploaderMutex_);
    if (uploader_)
        return;
    ReplyUploader::Timings upload;
    upload.firstRetryMs = timings.uploadFirstRetryMs;
    upload.maxRetryMs = timings.uploadMaxRetryMs;
    upload.requestTimeoutMs = timings.uploadRequestMs;
    uploader_ = std::make_unique<ReplyUploader>(upload);
}

void ComportManager::wakeReplyUploader() {
    std::lock_guard lock(uploaderMutex_);
    if (uploader_)
        uploader_->wake();
}

void ComportManager::startHostWatch(HostStateOp hosts, const std::string& databasePath,
                                    const LinkTimings& timings) {
    std::lock_guard lock(watchMutex_);
    if (!hostWatch_)
        hostWatch_ = std::make_unique<HostWatch>(*this, std::move(hosts), databasePath, timings);
}

HostWatch* ComportManager::hostWatch() const {
    std::lock_guard lock(watchMutex_);
    return hostWatch_.get();
}

void ComportManager::stopAll() {
    {
        std::lock_guard lock(uploaderMutex_);
        uploader_.reset(); // an upload in progress ends at once; its reply stays queued
    }
    // The joins must run without tableMutex_, because a worker still starting up needs it in
    // takeUnboundEntry. The list itself is not emptied; a second call, such as the destructor's,
    // finds threads already joined and passes over them.
    std::vector<ComThread*> running;
    {
        std::lock_guard lock(tableMutex_);
        for (const auto& thread : threads_)
            running.push_back(thread.get());
    }
    // All at once, so the links wind down side by side.
    for (ComThread* thread : running)
        thread->requestStop();
    for (ComThread* thread : running)
        thread->join();
    // After the links, which hand their leases back on the way out.
    std::unique_ptr<HostWatch> watch;
    {
        std::lock_guard lock(watchMutex_);
        // Destroyed at the end of the function, after the mutex is free, so callers of hostWatch()
        // get null instead of waiting for the shutdown.
        watch = std::move(hostWatch_);
    }
}

} // namespace Engine
