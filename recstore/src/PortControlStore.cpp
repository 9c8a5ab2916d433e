/*
 * Keeps a two-way exchange about each port in one PortControl row: one side asks for run or stop,
 * the other reports what it applied and its present state. requestRun() raises RequestID,
 * pendingRequests() returns rows where it is ahead of AppliedID, and markApplied() then moves
 * AppliedID up. writeState() touches only the state columns, so reports and requests do not
 * overwrite each other. Without a connection the methods return 0, an empty list or no value.
 */
#include "recstore/PortControlStore.h"

#include "corekit/DateTime.h"
#include "recstore/CADODatabase.h"
#include "recstore/CADORecordset.h"

namespace DataMag {

namespace {

// RequestedAt and StateTime both come from here, so the two columns share one text form.
std::string now() {
    return Common::DateTime::now().toString();
}

// "1, 2, 3" from port numbers: integers only go into statement texts.
std::string numberList(const std::vector<int>& ports) {
    std::string list;
    for (int port : ports) {
        if (!list.empty())
            list += ", ";
        list += std::to_string(port);
    }
    return list;
}

} // namespace

int PortControlStore::requestRun(int port, bool run, const std::string& who) {
    if (!connected())
        return 0;
    // A port without a row starts at RequestID 1. On conflict the stored number is raised instead,
    // say from 4 to 5, even when WantRun stays the same, so a repeated wish becomes pending again.
    // The stored column is named in full because excluded.RequestID is the constant 1.
    db().execute("INSERT INTO PortControl (Port, WantRun, RequestID, RequestedBy, RequestedAt) "
                 "VALUES (?, ?, 1, ?, ?) ON CONFLICT (Port) DO UPDATE SET "
                 "WantRun = excluded.WantRun, RequestID = PortControl.RequestID + 1, "
                 "RequestedBy = excluded.RequestedBy, RequestedAt = excluded.RequestedAt",
                 {std::int64_t{port}, std::int64_t{run ? 1 : 0}, who, now()});
    return 1;
}

// The row holds only the latest wish: if requests 4 and 5 came in since the last look, one entry
// with number 5 is returned. A port whose AppliedID is still null counts as having applied 0.
std::vector<PortRequest> PortControlStore::pendingRequests(const std::vector<int>& ports) {
    std::vector<PortRequest> requests;
    if (!connected() || ports.empty())
        return requests;
    CADORecordset rs(db());
    if (!rs.open("SELECT Port, WantRun, RequestID FROM PortControl WHERE RequestID > "
                 "IFNULL(AppliedID, 0) AND Port IN (" +
                 numberList(ports) + ") ORDER BY Port") ||
        rs.recordCount() == 0)
        return requests;
    for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
        PortRequest request;
        int run = 0;
        int id = 0;
        rs.getLong("Port", request.port);
        rs.getLong("WantRun", run);
        rs.getLong("RequestID", id);
        request.run = run != 0;
        request.requestId = id;
        requests.push_back(request);
    }
    return requests;
}

// Pass the requestId that pendingRequests() gave, not a newer one. If request 6 arrives while 5 is
// being carried out, marking 5 leaves 6 pending. The condition lets AppliedID only rise, so a late
// call with 4 changes nothing after 5. The return value 1 does not tell whether a row changed.
int PortControlStore::markApplied(int port, long long requestId) {
    if (!connected())
        return 0;
    db().execute("UPDATE PortControl SET AppliedID = ? WHERE Port = ? AND IFNULL(AppliedID, 0) < ?",
                 {std::int64_t{requestId}, std::int64_t{port}, std::int64_t{requestId}});
    return 1;
}

// No value means that no wish is stored or there is no connection; callers must keep that apart
// from false, a stored wish to stop.
std::optional<bool> PortControlStore::wantedRun(int port) {
    if (!connected())
        return std::nullopt;
    CADORecordset rs(db());
    if (!rs.open("SELECT WantRun FROM PortControl WHERE Port = ? AND WantRun IS NOT NULL",
                 {std::int64_t{port}}) ||
        rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    int run = 0;
    rs.getLong("WantRun", run);
    return run != 0;
}

// Creates the row when the port has none, so a state can be reported before anyone has made a
// request.
int PortControlStore::writeState(int port, int state, const std::string& reason) {
    if (!connected())
        return 0;
    db().execute(
        "INSERT INTO PortControl (Port, State, StateReason, StateTime) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (Port) DO UPDATE SET State = excluded.State, "
        "StateReason = excluded.StateReason, StateTime = excluded.StateTime",
        {std::int64_t{port}, std::int64_t{state}, reason, now()});
    return 1;
}

std::vector<PortStatus> PortControlStore::portStatuses() {
    std::vector<PortStatus> ports;
    if (!connected())
        return ports;
    CADORecordset rs(db());
    // The left join starts from ComPort, so a port without a PortControl row is still listed, with
    // 0 for its request numbers and state. A PortControl row whose port is not in ComPort does not
    // appear.
    if (!rs.open("SELECT c.\"Index\" AS Port, c.Host AS Host, c.Speed AS Speed, c.Band AS Band, "
                 "c.SuccessCount AS SuccessCount, c.FailCount AS FailCount, "
                 "p.Port IS NOT NULL AS Known, p.WantRun AS WantRun, "
                 "IFNULL(p.RequestID, 0) AS RequestID, IFNULL(p.AppliedID, 0) AS AppliedID, "
                 "p.RequestedBy AS RequestedBy, p.RequestedAt AS RequestedAt, "
                 "IFNULL(p.State, 0) AS State, p.StateReason AS StateReason, "
                 "p.StateTime AS StateTime FROM ComPort c LEFT JOIN PortControl p "
                 "ON p.Port = c.\"Index\" ORDER BY c.\"Index\"") ||
        rs.recordCount() == 0)
        return ports;
    for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
        PortStatus status;
        int known = 0;
        int wantRun = 0;
        int requestId = 0;
        int appliedId = 0;
        rs.getLong("Port", status.port);
        rs.getText("Host", status.host);
        rs.getLong("Speed", status.speed);
        rs.getText("Band", status.band);
        rs.getLong("SuccessCount", status.successCount);
        rs.getLong("FailCount", status.failCount);
        rs.getLong("Known", known);
        rs.getLong("WantRun", wantRun);
        rs.getLong("RequestID", requestId);
        rs.getLong("AppliedID", appliedId);
        rs.getText("RequestedBy", status.requestedBy);
        rs.getText("RequestedAt", status.requestedAt);
        rs.getLong("State", status.state);
        rs.getText("StateReason", status.stateReason);
        rs.getText("StateTime", status.stateTime);
        status.wantRun = wantRun != 0;
        status.requestId = requestId;
        status.appliedId = appliedId;
        // Stays true after the request was applied; whether one is still open shows in requestId
        // being greater than appliedId.
        status.hasRequest = requestId > 0;
        // Two rows with one port number are one port, as the port table has it.
        if (!ports.empty() && ports.back().port == status.port)
            continue;
        ports.push_back(std::move(status));
    }
    return ports;
}

} // namespace DataMag
