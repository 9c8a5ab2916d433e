#pragma once

#include <string>

namespace DataMag {

// Creates the indexes and tables of the campaign tools that are missing.
// Throws CADOException when the database cannot be changed.
void ensureCampaignSchema(const std::string& databasePath);

} // namespace DataMag
