#include "facade/DeliveryOp.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "facade/SystemSettingOp.h"
#include "recstore/CADOException.h"

#include <charconv>
#include <ctime>
#include <mutex>

namespace {

std::mutex clockLock;
DeliveryOp::Clock& clockFunction() {
    static DeliveryOp::Clock clock;
    return clock;
}

// A store on the program's database for one call.
class OpenStore {
public:
    OpenStore() {
        const GlobalEvn* env = GlobalEvn::getSingletonPtr();
        if (env == nullptr)
            throw DataMag::CADOException(0, "delivery store: no database configured");
        if (store_.initialize(env->getDatabasePath(), env->getDatabasePassword()) == 0)
            throw DataMag::CADOException(0, "delivery store: the database cannot be opened");
    }
    DataMag::DeliveryStore* operator->() { return &store_; }

private:
    DataMag::DeliveryStore store_;
};

// A whole number setting; fallback when missing, empty or not a number >= 0.
// Cached for the ones read at every message.
int settingNumber(const std::string& name, int fallback = 0, bool cached = false) {
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (settings == nullptr)
        return fallback;
    const std::optional<std::string> text =
        cached ? settings->findCachedItemValue(name) : settings->findItemValue(name);
    if (!text)
        return fallback;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || text->empty() || value < 0) {
        Common::logMessage("setting " + name + " is not a whole number: \"" + *text + "\"; using " +
                               std::to_string(fallback),
                           Common::LogLevelWarning);
        return fallback;
    }
    return value;
}

} // namespace

std::int64_t DeliveryOp::now() {
    {
        std::lock_guard lock(clockLock);
        if (clockFunction())
            return clockFunction()();
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

void DeliveryOp::setClock(Clock clock) {
    std::lock_guard lock(clockLock);
    clockFunction() = std::move(clock);
}

DataMag::DeliveryChange DeliveryOp::recordSentPart(DataMag::SentPart part) {
    if (part.sentTime == 0)
        part.sentTime = now();
    OpenStore store;
    const std::optional<DataMag::DeliveryChange> before = store->state(part.queueId);
    store->addSentPart(part);
    DataMag::DeliveryChange after =
        store->state(part.queueId).value_or(DataMag::DeliveryChange{part.queueId});
    after.changed = !before || before->state != after.state;
    return after;
}

std::optional<DataMag::DeliveryChange>
DeliveryOp::matchReport(int port, int reference, const std::string& mobile, int statusOctet) {
    OpenStore store;
    return store->applyReport(port, reference, mobile, statusOctet,
                              now() - DataMag::kDeliveryWindowSeconds);
}

std::vector<DataMag::DeliveryChange> DeliveryOp::expireOverdue() {
    OpenStore store;
    return store->expire(now() - DataMag::kDeliveryWindowSeconds);
}

std::int64_t DeliveryOp::localMidnight(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    ::localtime_r(&t, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

int DeliveryOp::sentToday(int port) {
    OpenStore store;
    return store->messagesSentSince(port, localMidnight(now()));
}

int PortEligibility::dailyLimit(int port) {
    // Read before every claim.
    return settingNumber("Comport" + std::to_string(port) + "DailyLimit", 0, true);
}

std::string PortEligibility::claimBlocker(int port, int limit, int* sentOut) {
    const int sent = limit > 0 ? DeliveryOp::sentToday(port) : 0;
    if (sentOut != nullptr)
        *sentOut = sent;
    if (limit <= 0 || sent < limit)
        return {};
    return "comport" + std::to_string(port) + " reached its daily limit of " +
           std::to_string(limit) + " messages; it sends again after midnight";
}

int RetryScheduler::retryCount() {
    return settingNumber("AutoRetryCount");
}

int RetryScheduler::delaySeconds() {
    return settingNumber("AutoRetryDelaySeconds", kDefaultDelaySeconds);
}

bool RetryScheduler::scheduleRetry(int queueId, int port) {
    const int retries = retryCount();
    if (retries <= 0)
        return false;
    OpenStore store;
    return store->scheduleRetry(queueId, port, retries + 1, DeliveryOp::now() + delaySeconds());
}

DataMag::RetryFilter RetryScheduler::claimFilter(bool othersSending) {
    DataMag::RetryFilter filter;
    filter.now = DeliveryOp::now();
    filter.avoidFailedPort = othersSending;
    return filter;
}
