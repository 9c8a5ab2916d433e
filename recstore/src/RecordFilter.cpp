#include "recstore/RecordFilter.h"

#include "NumberSearch.h"

#include <vector>

namespace DataMag {

std::string escapeLike(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

SqlCondition buildFilterCondition(const RecordFilter& filter, const FilterColumns& columns,
                                  const std::string& base) {
    SqlCondition condition;
    std::vector<std::string> terms;
    if (!base.empty())
        terms.push_back("(" + base + ")");
    const auto like = [&](const char* column, const std::string& part) {
        if (column == nullptr || part.empty())
            return;
        terms.push_back(std::string(column) + " LIKE ? ESCAPE '\\'");
        condition.params.emplace_back("%" + escapeLike(part) + "%");
    };
    const auto compare = [&](const char* column, const char* op, SqlValue value) {
        if (column == nullptr)
            return;
        terms.push_back(std::string(column) + op + "?");
        condition.params.push_back(std::move(value));
    };
    if (columns.number != nullptr && !filter.number.empty()) {
        SqlCondition number = numberContainsCondition(columns.table != nullptr ? columns.table : "",
                                                      columns.number, filter.number);
        terms.push_back(std::move(number.where));
        for (SqlValue& value : number.params)
            condition.params.push_back(std::move(value));
    }
    like(columns.text, filter.text);
    if (filter.from)
        compare(columns.time, " >= ", *filter.from);
    if (filter.until)
        compare(columns.time, " <= ", *filter.until);
    if (filter.port)
        compare(columns.port, " = ", std::int64_t{*filter.port});
    if (filter.state)
        compare(columns.state, " = ", std::int64_t{*filter.state});
    for (std::size_t i = 0; i < terms.size(); ++i)
        condition.where += (i == 0 ? "" : " AND ") + terms[i];
    return condition;
}

} // namespace DataMag
