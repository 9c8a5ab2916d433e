/*
 * Runs one thread that beats for this host, looks for silent ones and then polls until the next
 * beat is due. A notification during the wait wakes the ports without bringing the beat forward.
 * stop_, lost_ and leaseSeconds_ are shared with other threads under mutex_; listener_ and
 * trouble_ belong to the thread once it has started and have no lock.
 */
#include "engine/HostWatch.h"

#include "corekit/Log.h"
#include "engine/ComThread.h"
#include "engine/ComportManager.h"
#include "engine/PortEntry.h"
#include "recstore/CADOException.h"
#include "recstore/QueueListener.h"
#include "recstore/SqlDialect.h"

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Engine {

namespace {

long long tickMs() {
    using namespace std::chrono;
    // The steady clock keeps the beat even when the system time is set.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

HostWatch::HostWatch(ComportManager& manager, HostStateOp hosts, const std::string& databasePath,
                     LinkTimings timings)
    : manager_(manager), hosts_(std::move(hosts)), databasePath_(databasePath), timings_(timings),
      server_(DataMag::SqlDialect::isServerName(databasePath)),
      leaseSeconds_(HostStateOp::kDefaultHostLostSeconds),
      stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    try {
        leaseSeconds_ = hosts_.hostLostSeconds();
    } catch (const DataMag::CADOException& e) {
        noteTrouble("reading the setting HostLostSeconds failed: " + e.getDescription());
    }
    // Started last, because run() uses the fields set above at once.
    thread_ = std::thread([this] { run(); });
}

HostWatch::~HostWatch() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The flag is set before this write, so the woken thread finds it. Without an eventfd the wait
    // ends at its timeout instead. The descriptor is closed only after the join, since the thread
    // may still be polling it.
    if (stopFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    if (stopFd_ >= 0)
        ::close(stopFd_);
}

std::set<std::string> HostWatch::lostHosts() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

int HostWatch::leaseSeconds() const {
    std::lock_guard lock(mutex_);
    return leaseSeconds_;
}

void HostWatch::run() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
        }
        // A short HostLostSeconds beats more often, so a live host never
        // looks silent between two beats.
        const long long every =
            std::max(250LL, std::min<long long>(timings_.heartbeatMs, leaseSeconds() * 1000LL / 4));
        // A lease of 8 s caps the interval at 2000 ms, and one of 1 s gives the 250 ms floor. The
        // next beat is fixed before the database work, so the time that work takes comes off the
        // wait.
        const long long next = tickMs() + every;
        beatOnce();
        lookForSilentHosts();
        for (long long left = next - tickMs(); left > 0; left = next - tickMs()) {
            {
                std::lock_guard lock(mutex_);
                if (stop_)
                    return;
            }
            waitForNext(static_cast<int>(left));
        }
    }
}

void HostWatch::beatOnce() {
    try {
        // Read again at each beat, so a changed setting applies without a restart. The lock is
        // released before beat(), so callers of leaseSeconds() do not wait for the database.
        const int seconds = hosts_.hostLostSeconds();
        {
            std::lock_guard lock(mutex_);
            leaseSeconds_ = seconds;
        }
        hosts_.beat(seconds);
        // Also brings back a listener that waitForNext() dropped.
        if (server_ && !listener_)
            listener_ = std::make_unique<DataMag::QueueListener>(databasePath_);
        if (!trouble_.empty()) {
            Common::logMessage("host " + hosts_.host() + ": the database answers again",
                               Common::LogLevelInfo);
            trouble_.clear();
        }
    } catch (const DataMag::CADOException& e) {
        noteTrouble("the heartbeat cannot be written: " + e.getDescription());
    }
}

void HostWatch::lookForSilentHosts() {
    std::set<std::string> lost;
    try {
        const int seconds = leaseSeconds();
        for (const DataMag::SilentHost& host : hosts_.silentHosts(seconds)) {
            lost.insert(host.host);
            const bool known = lostHosts().count(host.host) != 0;
            if (!known)
                Common::logMessage("host " + host.host + " has been silent since " +
                                       host.heartbeatTime + " UTC (over " +
                                       std::to_string(seconds) + " s); its ports are lost",
                                   Common::LogLevelWarning);
            // Called in every look, not just the first, while the host stays silent; only the
            // silence message is limited to newly lost hosts.
            const int moved = hosts_.failInFlightOf(host, seconds);
            if (moved > 0)
                Common::logMessage(std::to_string(moved) + " messages in flight on the lost host " +
                                       host.host + " (" + host.owner +
                                       ") moved to failed (interrupted); they are not resent",
                                   Common::LogLevelWarning);
        }
    } catch (const DataMag::CADOException& e) {
        noteTrouble("the silent hosts cannot be read: " + e.getDescription());
        // lost_ keeps its previous content, so a failed read does not make lost hosts look alive.
        return;
    }
    // Has to run before lost_ is replaced, as it compares the previous set with the new one.
    for (const std::string& host : lostHosts())
        if (lost.count(host) == 0)
            Common::logMessage("host " + host + " beats again", Common::LogLevelInfo);
    std::lock_guard lock(mutex_);
    lost_ = std::move(lost);
}

void HostWatch::waitForNext(int ms) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    if (listener_) {
        fds[1].fd = listener_->socket();
        count = 2;
    }
    const int ready = ::poll(fds, count, ms);
    // A hang-up or error on the socket also goes on to takeNotifications(), whose exception drops
    // the listener.
    if (ready <= 0 || count < 2 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        return;
    try {
        if (listener_->takeNotifications() > 0)
            wakeIdlePorts();
    } catch (const DataMag::CADOException& e) {
        // Listened for again after the next heartbeat that reaches the server.
        listener_.reset();
        noteTrouble("listening for new messages stopped: " + e.getDescription());
    }
}

void HostWatch::wakeIdlePorts() {
    // Each entry with a thread gets the wake; whether the port is idle is not checked here.
    for (PortEntry* entry : manager_.entries())
        if (ComThread* thread = entry->thread.load())
            thread->postQueueWake();
}

void HostWatch::noteTrouble(const std::string& what) {
    // Only the latest text is compared, so a repeated failure is logged once until beatOnce()
    // succeeds and clears it.
    if (what == trouble_)
        return;
    trouble_ = what;
    Common::logMessage("host " + hosts_.host() + ": " + what, Common::LogLevelError);
}

} // namespace Engine
