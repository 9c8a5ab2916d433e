#include "facade/HostStateOp.h"

#include "facade/ProcessIdentity.h"
#include "facade/ScopedStore.h"
#include "facade/SystemSettingOp.h"

#include <charconv>

namespace {

// A store outside the six of the factory, opened for one operation.
struct OpenStore {
    OpenStore(const std::string& path, const std::string& password) {
        store.initialize(path, password);
    }
    DataMag::HostStateStore store;
};

} // namespace

HostStateOp::HostStateOp(std::string databasePath, std::string databasePassword, std::string host,
                         std::string owner)
    : databasePath_(std::move(databasePath)), databasePassword_(std::move(databasePassword)),
      host_(std::move(host)), owner_(std::move(owner)) {}

int HostStateOp::hostLostSeconds() {
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (!settings)
        return kDefaultHostLostSeconds;
    const std::string text = settings->findItemValue("HostLostSeconds").value_or(std::string());
    int seconds = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || seconds <= 0)
        return kDefaultHostLostSeconds;
    return seconds;
}

void HostStateOp::beat(int leaseSeconds) {
    OpenStore open(databasePath_, databasePassword_);
    open.store.beat(host_, owner_);
    open.store.renewLeases(owner_, leaseSeconds);
}

std::vector<DataMag::SilentHost> HostStateOp::silentHosts(int lostSeconds) {
    OpenStore open(databasePath_, databasePassword_);
    return open.store.silentHosts(lostSeconds, host_);
}

int HostStateOp::failInFlightOf(const DataMag::SilentHost& host, int lostSeconds) {
    OpenStore open(databasePath_, databasePassword_);
    const std::int64_t now = open.store.databaseNow();
    ScopedStore<DataMag::SmsDataSerialize> queue(databasePath_, databasePassword_);
    if (!queue || now < 0)
        return 0;
    return queue->failInFlightOfSilentHost(host.host, DataMag::utcText(now - lostSeconds),
                                           "interrupted");
}

DataMag::LeaseResult HostStateOp::takePortLease(int port, int leaseSeconds) {
    OpenStore open(databasePath_, databasePassword_);
    DataMag::LeaseResult lease = open.store.takeLease(port, owner_, leaseSeconds);
    // A holder of this machine that no longer runs (killed, crashed) gives
    // way at once rather than when its lease runs out.
    if (!lease.taken && !lease.holder.empty() && ProcessIdentity::isGone(lease.holder))
        lease = open.store.takeLease(port, owner_, leaseSeconds, lease.holder);
    return lease;
}

void HostStateOp::releasePortLease(int port) {
    OpenStore open(databasePath_, databasePassword_);
    open.store.releaseLease(port, owner_);
}
