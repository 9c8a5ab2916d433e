#pragma once

#include <string>

namespace DataMag {

class CADODatabase;

// Creates the indexes and tables of the campaign tools that are missing.
// Throws CADOException when the database cannot be changed.
void ensureCampaignSchema(const std::string& databasePath);
// The same on an open connection, inside the caller's transaction.
void ensureCampaignSchema(CADODatabase& db);

} // namespace DataMag
