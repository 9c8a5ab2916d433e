#pragma once

#include "recstore/CADODatabase.h"

#include <string>

namespace DataMag {

// Statement texts shared by the stores: one page of a table, newest first,
// and the row count. The condition is caller-built from integers only and is
// spliced into the text; "" means every row.
class PageQuery {
public:
    static std::string page(const std::string& table, const std::string& condition, int pageSize,
                            int pageIndex);
    static std::string count(const std::string& table, const std::string& condition);
    // The values for page()'s placeholders when the condition has params:
    // past the first page the condition appears twice.
    static SqlParams pageParams(const SqlParams& params, int pageIndex);
};

} // namespace DataMag
