#include "recstore/HostStateStore.h"

#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

#include <cstdio>
#include <ctime>

namespace DataMag {

std::string utcText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::int64_t utcSeconds(const std::string& text) {
    std::tm parts{};
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6)
        return -1;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&parts));
}

std::int64_t HostStateStore::databaseNow() {
    CADORecordset rs(db());
    rs.open("SELECT datetime('now') AS Now");
    if (rs.recordCount() == 0)
        return -1;
    rs.moveFirst();
    std::string now;
    rs.getText("Now", now);
    return utcSeconds(now);
}

void HostStateStore::beat(const std::string& host, const std::string& owner) {
    db().execute("UPDATE HostState SET Owner = ?, HeartbeatTime = datetime('now') WHERE Host = ?",
                 {owner, host});
    if (db().getRecordsAffected() > 0)
        return;
    // The first beat of the host; a process of the same host that beat in
    // meanwhile leaves its row, which this beat's next round takes over.
    db().execute("INSERT OR IGNORE INTO HostState (Host, Owner, HeartbeatTime) "
                 "VALUES (?, ?, datetime('now'))",
                 {host, owner});
}

std::vector<SilentHost> HostStateStore::silentHosts(int silentSeconds,
                                                    const std::string& exceptHost) {
    std::vector<SilentHost> hosts;
    const std::int64_t now = databaseNow();
    if (now < 0)
        return hosts;
    CADORecordset rs(db());
    rs.open("SELECT Host, IFNULL(Owner, '') AS Owner, HeartbeatTime FROM HostState "
            "WHERE HeartbeatTime < ? AND Host <> ? ORDER BY Host",
            {utcText(now - silentSeconds), exceptHost});
    if (rs.recordCount() == 0)
        return hosts;
    for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
        SilentHost host;
        rs.getText("Host", host.host);
        rs.getText("Owner", host.owner);
        rs.getText("HeartbeatTime", host.heartbeatTime);
        hosts.push_back(std::move(host));
    }
    return hosts;
}

LeaseResult HostStateStore::takeLease(std::int32_t port, const std::string& owner, int leaseSeconds,
                                      const std::string& goneOwner) {
    LeaseResult result;
    const std::int64_t now = databaseNow();
    // One conditional statement: of two processes asking at once, one wins.
    db().execute("UPDATE ComPort SET LeaseOwner = ?, LeaseExpiry = ? WHERE \"Index\" = ? AND "
                 "(LeaseOwner IS NULL OR LeaseOwner = ? OR LeaseOwner = ? OR "
                 "LeaseExpiry IS NULL OR LeaseExpiry < ?)",
                 {owner, utcText(now + leaseSeconds), std::int64_t{port}, owner,
                  goneOwner.empty() ? owner : goneOwner, utcText(now)});
    if (db().getRecordsAffected() > 0) {
        result.taken = true;
        return result;
    }
    CADORecordset rs(db());
    rs.open("SELECT IFNULL(LeaseOwner, '') AS Holder FROM ComPort WHERE \"Index\" = ?",
            {std::int64_t{port}});
    if (rs.recordCount() == 0) {
        result.taken = true; // a port without a row has nothing to lease
        return result;
    }
    rs.moveFirst();
    rs.getText("Holder", result.holder);
    return result;
}

int HostStateStore::renewLeases(const std::string& owner, int leaseSeconds) {
    const std::int64_t now = databaseNow();
    db().execute("UPDATE ComPort SET LeaseExpiry = ? WHERE LeaseOwner = ?",
                 {utcText(now + leaseSeconds), owner});
    return db().getRecordsAffected();
}

void HostStateStore::releaseLease(std::int32_t port, const std::string& owner) {
    db().execute("UPDATE ComPort SET LeaseOwner = NULL, LeaseExpiry = NULL "
                 "WHERE \"Index\" = ? AND LeaseOwner = ?",
                 {std::int64_t{port}, owner});
}

} // namespace DataMag
