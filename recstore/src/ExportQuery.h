#pragma once

#include "recstore/CsvExport.h"

#include <cstdint>
#include <string>

namespace DataMag {

class CADODatabase;

// The query an export reads its rows with, newest first.
std::string exportSelectText(const ExportRequest& request);
// The number of rows the request selects.
std::int64_t exportRowCount(CADODatabase& db, const ExportRequest& request);

} // namespace DataMag
