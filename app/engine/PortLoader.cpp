#include "engine/PortLoader.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "engine/ComportManager.h"
#include "engine/HostWatch.h"
#include "engine/IncomingHandling.h"
#include "engine/PartialPartsTable.h"
#include "engine/PortEntry.h"
#include "engine/codec/ConcatenationStore.h"
#include "facade/ProcessIdentity.h"
#include "facade/ScopedStore.h"
#include "recstore/CADOException.h"
#include "recstore/SqlDialect.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Engine {

namespace {

std::unique_ptr<PortEntry> entryFromRow(const DataMag::ComPortData& row) {
    auto entry = std::make_unique<PortEntry>();
    entry->portNumber = row.Index;
    entry->speed.store(row.Speed);
    entry->failCount.store(row.FailCount);
    entry->successCount.store(row.SuccessCount);
    entry->setMobileNo(row.MobileNo);
    entry->setUserId(row.UserID);
    entry->setBand(row.Band);
    entry->setHost(row.Host);
    return entry;
}

// The ComPort rows this program runs; nullopt when they cannot be read.
std::optional<std::vector<DataMag::ComPortData>> readOwnPortRows() {
    GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    if (!environment)
        return std::nullopt;
    std::vector<DataMag::ComPortData> rows;
    try {
        ScopedStore<DataMag::ComportDataSerialize> store(environment->getDatabasePath(),
                                                         environment->getDatabasePassword());
        if (!store)
            return std::nullopt;
        store->getAllComport(rows);
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("the configured ports cannot be read: " + e.getDescription(),
                           Common::LogLevelError);
        return std::nullopt;
    }
    // On a database shared by several hosts each runs only its own ports; a
    // database of one machine runs them all.
    const bool shared = DataMag::SqlDialect::isServerName(environment->getDatabasePath());
    std::vector<DataMag::ComPortData> own;
    for (DataMag::ComPortData& row : rows) {
        if (shared && row.Host != environment->hostName()) {
            if (row.Host.empty())
                Common::logMessage("port " + std::to_string(row.Index) +
                                       " has no host; it runs where ComPort.Host names it",
                                   Common::LogLevelWarning);
            continue;
        }
        own.push_back(std::move(row));
    }
    return own;
}

} // namespace

int loadPortEntries() {
    ComportManager* manager = ComportManager::getSingletonPtr();
    if (!manager)
        return 0;
    const std::optional<std::vector<DataMag::ComPortData>> rows = readOwnPortRows();
    if (!rows)
        return 0;
    int added = 0;
    for (const DataMag::ComPortData& row : *rows) {
        if (manager->addPortEntry(entryFromRow(row)))
            ++added;
    }
    return added;
}

PortTableChange reloadPortEntries(MainWindowSink* notifyWindow, const LinkTimings& timings) {
    PortTableChange change;
    ComportManager* manager = ComportManager::getSingletonPtr();
    if (!manager)
        return change;
    const std::optional<std::vector<DataMag::ComPortData>> rows = readOwnPortRows();
    // Rows that cannot be read say nothing about which ports went away.
    if (!rows)
        return change;
    std::set<int> configured;
    for (const DataMag::ComPortData& row : *rows) {
        configured.insert(row.Index);
        if (manager->findPortEntry(row.Index) == nullptr &&
            manager->addPortEntry(entryFromRow(row)))
            ++change.added;
    }
    for (PortEntry* entry : manager->entries()) {
        if (configured.count(entry->portNumber) == 0) {
            if (PortEntry* retired = manager->retirePortEntry(entry->portNumber))
                change.removed.push_back(retired);
        }
    }
    // Each new worker binds itself to one of the new entries.
    for (int i = 0; i < change.added; ++i)
        manager->startThread(notifyWindow, timings);
    if (change.added > 0 || !change.removed.empty())
        Common::logMessage("ports reloaded: " + std::to_string(change.added) + " added, " +
                               std::to_string(change.removed.size()) + " removed",
                           Common::LogLevelInfo);
    return change;
}

int startPortWorkers(MainWindowSink* notifyWindow, const LinkTimings& timings) {
    ComportManager* manager = ComportManager::getSingletonPtr();
    if (!manager)
        return 0;
    // What a former run could not write to the database goes in first, and
    // the replies it left in the outbox go out again.
    replayIncomingSpool();
    if (const GlobalEvn* environment = GlobalEvn::getSingletonPtr())
        ConcatenationStore::instance().attachArchive(std::make_shared<PartialPartsTable>(
            environment->getDatabasePath(), environment->getDatabasePassword()));
    manager->startReplyUploader(timings);
    if (const GlobalEvn* environment = GlobalEvn::getSingletonPtr())
        manager->startHostWatch(HostStateOp(environment->getDatabasePath(),
                                            environment->getDatabasePassword(),
                                            environment->hostName(), ProcessIdentity::current()),
                                environment->getDatabasePath(), timings);
    const std::size_t count = manager->entries().size();
    for (std::size_t i = 0; i < count; ++i)
        manager->startThread(notifyWindow, timings);
    return static_cast<int>(count);
}

int loadAndStartPorts(MainWindowSink* notifyWindow, const LinkTimings& timings) {
    loadPortEntries();
    return startPortWorkers(notifyWindow, timings);
}

} // namespace Engine
