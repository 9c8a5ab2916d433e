#pragma once

#include "RowReader.h"
#include "recstore/CADODatabase.h"

#include <algorithm>
#include <string>
#include <vector>

namespace DataMag {

// The statements of the list pages: one page of a table, newest first, and
// the row count. The condition is a WHERE clause of the caller; values go in
// conditionParams ("?" placeholders), so a filter never splices input into
// the text.
//
// Pages are found by key, not by counting rows: the thread remembers the
// boundary IDs of the pages it has shown, so the next or the previous page of
// the one on screen starts from its boundary ID and reads only its own rows.
// A page far from any shown page is counted from the nearer end of the table,
// and counts are kept per table and condition until the database changes
// (data_version for other connections' commits, the connection's own change
// counter for its writes).
class PageQuery {
public:
    struct Statement {
        std::string text;
        SqlParams params;
        bool ascending = false; // rows come oldest first and must be reversed
    };

    // The statement for page pageIndex (0 = the newest pageSize rows).
    static Statement page(CADODatabase& db, const std::string& table, const std::string& condition,
                          const SqlParams& conditionParams, int pageSize, int pageIndex);
    // Notes the IDs at both ends of a page that was read.
    static void shown(CADODatabase& db, const std::string& table, const std::string& condition,
                      const SqlParams& conditionParams, int pageSize, int pageIndex,
                      long long newestId, long long oldestId);
    // The row count, from the cache while the database is unchanged.
    static int count(CADODatabase& db, const std::string& table, const std::string& condition,
                     const SqlParams& conditionParams = {});
    // The count statement's text ("" means every row).
    static std::string countText(const std::string& table, const std::string& condition);
};

// Reads one page of records into rows (appended, newest first).
template <typename Record, typename Parse>
void readPage(CADODatabase& db, const std::string& table, const std::string& condition,
              const SqlParams& conditionParams, int pageSize, int pageIndex,
              std::vector<Record>& rows, Parse parse) {
    const PageQuery::Statement statement =
        PageQuery::page(db, table, condition, conditionParams, pageSize, pageIndex);
    const std::size_t first = rows.size();
    appendRows(db, statement.text, statement.params, rows, parse);
    const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(first);
    if (statement.ascending)
        std::reverse(begin, rows.end());
    if (rows.size() > first)
        PageQuery::shown(db, table, condition, conditionParams, pageSize, pageIndex, begin->ID,
                         rows.back().ID);
}

} // namespace DataMag
