#include "PageQuery.h"

#include <algorithm>

namespace DataMag {

std::string PageQuery::page(const std::string& table, const std::string& condition, int pageSize,
                            int pageIndex) {
    // A negative LIMIT means "no limit" to SQLite; a negative page size is an empty page.
    const long long n = std::max(pageSize, 0);
    const std::string limit = " ORDER BY ID DESC LIMIT " + std::to_string(n);
    const std::string where = condition.empty() ? std::string() : " WHERE (" + condition + ")";
    if (pageIndex < 1)
        return "SELECT * FROM " + table + where + limit;
    // Keyset paging on the ID key: the page holds the n newest rows older than
    // the s newest ones. With no row left the bound falls back to n.
    const long long s = n * pageIndex;
    return "SELECT * FROM " + table + " WHERE ID < (SELECT IFNULL(MIN(ID), " + std::to_string(n) +
           ") FROM (SELECT ID FROM " + table + where + " ORDER BY ID DESC LIMIT " +
           std::to_string(s) + "))" + (condition.empty() ? "" : " AND (" + condition + ")") + limit;
}

std::string PageQuery::count(const std::string& table, const std::string& condition) {
    std::string query = "SELECT count(*) AS countValue FROM " + table;
    if (!condition.empty())
        query += " WHERE " + condition;
    return query;
}

SqlParams PageQuery::pageParams(const SqlParams& params, int pageIndex) {
    if (pageIndex < 1)
        return params;
    SqlParams twice = params;
    twice.insert(twice.end(), params.begin(), params.end());
    return twice;
}

} // namespace DataMag
