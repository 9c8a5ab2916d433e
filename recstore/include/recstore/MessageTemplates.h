#pragma once

#include <string>
#include <vector>

namespace DataMag {

// A saved message text, picked by its name.
struct SavedTemplate {
    std::string name;
    std::string body;
};

// The saved templates by name. Throw CADOException on database errors.
std::vector<SavedTemplate> listTemplates(const std::string& databasePath);
// Saves body under name, replacing a template of that name.
void saveTemplate(const std::string& databasePath, const std::string& name,
                  const std::string& body);
void deleteTemplate(const std::string& databasePath, const std::string& name);

} // namespace DataMag
