#include "recstore/MessageTemplates.h"

#include "SqlStatement.h"
#include "recstore/CADODatabase.h"
#include "recstore/DataSerialize.h"

namespace DataMag {

std::vector<SavedTemplate> listTemplates(const std::string& databasePath) {
    CADODatabase db;
    db.open(buildConnectionString(databasePath, ""));
    SqlStatement query(db.handle(), "SELECT Name, Body FROM MessageTemplate ORDER BY Name");
    const SqlParams none;
    query.bind(none);
    std::vector<SavedTemplate> templates;
    while (query.step())
        templates.push_back({std::string(query.columnText(0)), std::string(query.columnText(1))});
    query.reset();
    return templates;
}

void saveTemplate(const std::string& databasePath, const std::string& name,
                  const std::string& body) {
    CADODatabase db;
    db.open(buildConnectionString(databasePath, ""));
    db.execute("INSERT INTO MessageTemplate (Name, Body) VALUES (?, ?) "
               "ON CONFLICT (Name) DO UPDATE SET Body = excluded.Body",
               {name, body});
}

void deleteTemplate(const std::string& databasePath, const std::string& name) {
    CADODatabase db;
    db.open(buildConnectionString(databasePath, ""));
    db.execute("DELETE FROM MessageTemplate WHERE Name = ?", {name});
}

} // namespace DataMag
