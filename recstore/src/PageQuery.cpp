#include "PageQuery.h"

#include "PageCache.h"
#include "QueueCount.h"
#include "recstore/CADORecordset.h"

#include <cstdlib>
#include <optional>
#include <sqlite3.h>
#include <variant>

namespace DataMag {

namespace {

// Pages remembered per table and condition; older ones are dropped.
constexpr std::size_t kRememberedPages = 64;
// A walk of at most this many IDs from a known page is cheaper than counting.
constexpr long long kShortWalk = 20000;

PageCache::Version currentVersion(CADODatabase& db) {
    // Other hosts change a server's rows without a counter this connection
    // could read cheaply: no remembered bound is trusted there.
    if (db.isServer()) {
        static thread_local long long serverReads = 0;
        return {-2, ++serverReads};
    }
    CADORecordset rs(db);
    int dataVersion = 0;
    if (rs.open("PRAGMA data_version") && rs.recordCount() > 0) {
        rs.moveFirst();
        rs.getLong("data_version", dataVersion);
    }
    return {dataVersion, static_cast<long long>(sqlite3_total_changes(db.handle()))};
}

// Built by appending: "x" + text trips a false -Wrestrict of g++ 12 in
// release builds.
std::string paramText(const SqlValue& value) {
    std::string text;
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        text += 'i';
        text += std::to_string(*n);
    } else if (const auto* d = std::get_if<double>(&value)) {
        text += 'd';
        text += std::to_string(*d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        text += 's';
        text += std::to_string(s->size());
        text += ':';
        text += *s;
    } else if (const auto* t = std::get_if<Common::DateTime>(&value)) {
        text += 't';
        const int parts[] = {t->year(), t->month(), t->day(), t->hour(), t->minute(), t->second()};
        const char separators[] = "-- ::";
        for (std::size_t i = 0; i < 6; ++i) {
            text += std::to_string(parts[i]);
            if (i < 5)
                text += separators[i];
        }
    } else {
        text += 'n';
    }
    return text;
}

std::string cacheKey(const std::string& table, const std::string& condition,
                     const SqlParams& params) {
    std::string key = table + '\x1f' + condition;
    for (const SqlValue& value : params)
        key += '\x1f' + paramText(value);
    return key;
}

std::string pagesKey(const std::string& table, const std::string& condition,
                     const SqlParams& params, int pageSize) {
    return cacheKey(table, condition, params) + '\x1e' + std::to_string(pageSize);
}

// The pages of the key, brought up to the current version: after a change
// no remembered bound is trusted, so a page number always means that page of
// the current rows (a refresh shows page n of the new list, and the page
// count and the rows shown agree).
PageCache::Pages& currentPages(CADODatabase& db, const std::string& key) {
    PageCache::Pages& pages = db.pageCache().pages[key];
    const PageCache::Version now = currentVersion(db);
    if (pages.version != now) {
        pages.bounds.clear();
        pages.relative.clear();
        pages.version = now;
    }
    return pages;
}

// The shown page nearest to pageIndex whose bounds hold for the current data.
std::map<int, std::pair<long long, long long>>::const_iterator
nearestKnown(const PageCache::Pages& pages, int pageIndex) {
    auto best = pages.bounds.end();
    for (auto it = pages.bounds.begin(); it != pages.bounds.end(); ++it) {
        if (pages.relative.count(it->first) != 0)
            continue;
        if (best == pages.bounds.end() ||
            std::abs(it->first - pageIndex) < std::abs(best->first - pageIndex))
            best = it;
    }
    return best;
}

void append(SqlParams& to, const SqlParams& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

std::string PageQuery::countText(const std::string& table, const std::string& condition) {
    std::string query = "SELECT count(*) AS countValue FROM " + table;
    if (!condition.empty())
        query += " WHERE " + condition;
    return query;
}

namespace {

PageCache::Count& currentCount(CADODatabase& db, const std::string& table,
                               const std::string& condition, const SqlParams& conditionParams) {
    PageCache::Count& cached = db.pageCache().counts[cacheKey(table, condition, conditionParams)];
    const PageCache::Version now = currentVersion(db);
    if (cached.version != now) {
        const std::optional<int> counted = countedQueueRows(db, table, condition, conditionParams);
        cached.rows = counted
                          ? *counted
                          : readCount(db, PageQuery::countText(table, condition), conditionParams);
        cached.version = now;
        cached.endsRead = false;
    }
    return cached;
}

// The count with the IDs at both ends of the rows. When the rows are every
// ID from the oldest to the newest (no gaps: the usual state of a table that
// is only appended to, and of its waiting rows), the ID of any offset is
// known without walking to it.
const PageCache::Count& countWithEnds(CADODatabase& db, const std::string& table,
                                      const std::string& condition,
                                      const SqlParams& conditionParams) {
    PageCache::Count& cached = currentCount(db, table, condition, conditionParams);
    if (!cached.endsRead && cached.rows > 0) {
        const std::string where = condition.empty() ? std::string() : " WHERE " + condition;
        const std::string idOf = "SELECT ID AS countValue FROM " + table + where + " ORDER BY ID ";
        cached.newest = readCount(db, idOf + "DESC LIMIT 1", conditionParams);
        cached.oldest = readCount(db, idOf + "ASC LIMIT 1", conditionParams);
    }
    cached.endsRead = true;
    return cached;
}

bool withoutGaps(const PageCache::Count& counted) {
    return counted.rows > 0 && counted.newest - counted.oldest + 1 == counted.rows;
}

} // namespace

int PageQuery::count(CADODatabase& db, const std::string& table, const std::string& condition,
                     const SqlParams& conditionParams) {
    return currentCount(db, table, condition, conditionParams).rows;
}

PageQuery::Statement PageQuery::page(CADODatabase& db, const std::string& table,
                                     const std::string& condition, const SqlParams& conditionParams,
                                     int pageSize, int pageIndex) {
    // A negative LIMIT means "no limit" to SQLite; a negative page size is an empty page.
    const long long n = std::max(pageSize, 0);
    const std::string also = condition.empty() ? std::string() : " AND (" + condition + ")";
    const std::string where = condition.empty() ? std::string() : " WHERE (" + condition + ")";
    const std::string select = "SELECT * FROM " + table;
    const std::string newestFirst = " ORDER BY ID DESC LIMIT " + std::to_string(n);
    const std::string oldestFirst = " ORDER BY ID ASC LIMIT ";
    Statement statement;
    if (pageIndex < 1 || n == 0) {
        statement.text = select + where + newestFirst;
        statement.params = conditionParams;
        return statement;
    }
    PageCache::Pages& pages =
        currentPages(db, pagesKey(table, condition, conditionParams, pageSize));
    pages.readRelative = -1;
    const auto stepsFrom = [&](int page) {
        if (pages.relative.count(page) != 0)
            pages.readRelative = pageIndex;
    };
    if (const auto same = pages.bounds.find(pageIndex); same != pages.bounds.end()) {
        stepsFrom(pageIndex);
        statement.text = select + " WHERE ID <= ?" + also + newestFirst;
        statement.params = {static_cast<std::int64_t>(same->second.first)};
    } else if (const auto newer = pages.bounds.find(pageIndex - 1); newer != pages.bounds.end()) {
        stepsFrom(pageIndex - 1);
        statement.text = select + " WHERE ID < ?" + also + newestFirst;
        statement.params = {static_cast<std::int64_t>(newer->second.second)};
    } else if (const auto older = pages.bounds.find(pageIndex + 1); older != pages.bounds.end()) {
        stepsFrom(pageIndex + 1);
        statement.text = select + " WHERE ID > ?" + also + oldestFirst + std::to_string(n);
        statement.params = {static_cast<std::int64_t>(older->second.first)};
        statement.ascending = true;
    } else {
        // Counted from the nearest known page or the nearer end; the walk
        // reads IDs only, so it can run over an index of the condition.
        const long long skipNewer = n * pageIndex;
        const auto known = nearestKnown(pages, pageIndex);
        const long long knownWalk =
            known == pages.bounds.end() ? -1 : n * (std::abs(known->first - pageIndex) - 1);
        // Rows without gaps in their IDs need no walk: the page's first row
        // is the newest ID less the rows before it.
        if (knownWalk < 0 || knownWalk > kShortWalk) {
            const PageCache::Count& counted = countWithEnds(db, table, condition, conditionParams);
            if (withoutGaps(counted)) {
                statement.text = select + " WHERE ID <= ?" + also + newestFirst;
                statement.params = {static_cast<std::int64_t>(counted.newest - skipNewer)};
                append(statement.params, conditionParams);
                return statement;
            }
        }
        // A long walk from a known page loses to a short one from the older
        // end (the last page after the first): the count, usually kept, tells.
        const bool nearerThanOlderEnd =
            knownWalk >= 0 &&
            (knownWalk <= n ||
             knownWalk <=
                 std::max(count(db, table, condition, conditionParams) - skipNewer - n, 0LL));
        if (knownWalk >= 0 && knownWalk <= skipNewer && nearerThanOlderEnd) {
            if (known->first < pageIndex) {
                statement.text = select + " WHERE ID <= (SELECT ID FROM " + table +
                                 " WHERE ID < ?" + also + " ORDER BY ID DESC LIMIT 1 OFFSET " +
                                 std::to_string(knownWalk) + ")" + also + newestFirst;
                statement.params = {static_cast<std::int64_t>(known->second.second)};
            } else {
                statement.text = select + " WHERE ID >= (SELECT ID FROM " + table +
                                 " WHERE ID > ?" + also + " ORDER BY ID ASC LIMIT 1 OFFSET " +
                                 std::to_string(knownWalk) + ")" + also + oldestFirst +
                                 std::to_string(n);
                statement.params = {static_cast<std::int64_t>(known->second.first)};
                statement.ascending = true;
            }
            append(statement.params, conditionParams);
            append(statement.params, conditionParams);
            return statement;
        }
        const long long total = count(db, table, condition, conditionParams);
        const long long olderRows = total - skipNewer - n;
        if (skipNewer <= olderRows || skipNewer >= total) {
            statement.text = select + " WHERE ID <= (SELECT ID FROM " + table + where +
                             " ORDER BY ID DESC LIMIT 1 OFFSET " + std::to_string(skipNewer) + ")" +
                             also + newestFirst;
            statement.params = conditionParams;
        } else {
            const long long skipOlder = std::max(olderRows, 0LL);
            const long long rows = total - skipNewer - skipOlder;
            statement.text = select + " WHERE ID >= (SELECT ID FROM " + table + where +
                             " ORDER BY ID ASC LIMIT 1 OFFSET " + std::to_string(skipOlder) + ")" +
                             also + oldestFirst + std::to_string(rows);
            statement.params = conditionParams;
            statement.ascending = true;
        }
        append(statement.params, conditionParams);
        return statement;
    }
    append(statement.params, conditionParams);
    return statement;
}

void PageQuery::shown(CADODatabase& db, const std::string& table, const std::string& condition,
                      const SqlParams& conditionParams, int pageSize, int pageIndex,
                      long long newestId, long long oldestId) {
    PageCache::Pages& pages =
        currentPages(db, pagesKey(table, condition, conditionParams, pageSize));
    if (pages.bounds.size() >= kRememberedPages && pages.bounds.count(pageIndex) == 0)
        pages.bounds.clear();
    pages.bounds[pageIndex] = {newestId, oldestId};
    pages.lastShown = pageIndex;
    if (pages.readRelative == pageIndex)
        pages.relative.insert(pageIndex);
    else
        pages.relative.erase(pageIndex);
    pages.readRelative = -1;
}

} // namespace DataMag
