#include "shell/DatabaseChoice.h"

#include "GlobalEvn.h"
#include "recstore/SqlDialect.h"

#include <QSettings>
#include <utility>

namespace {

constexpr const char* kKey = "database/name";

} // namespace

std::string DatabaseChoice::withoutPassword(const std::string& name) {
    if (!DataMag::SqlDialect::isServerName(name))
        return name;
    // The masked form marks where a password was; the marks go with it.
    std::string bare = DataMag::SqlDialect::maskPassword(name);
    const std::pair<const char*, const char*> marks[] = {
        {":***@", "@"}, {"?password=***&", "?"}, {"&password=***", ""}, {"?password=***", ""}};
    for (const auto& [mark, keep] : marks) {
        const std::string text(mark);
        for (std::size_t at = bare.find(text); at != std::string::npos; at = bare.find(text))
            bare.replace(at, text.size(), keep);
    }
    return bare;
}

std::string DatabaseChoice::choose(const std::optional<std::string>& given) {
    // The user's settings file (~/.config/OstrelCardSms/OstrelCardSms.conf).
    QSettings settings(QStringLiteral("OstrelCardSms"), QStringLiteral("OstrelCardSms"));
    if (given && !given->empty()) {
        settings.setValue(QString::fromUtf8(kKey), QString::fromStdString(withoutPassword(*given)));
        return *given;
    }
    const QString remembered = settings.value(QString::fromUtf8(kKey)).toString();
    if (!remembered.isEmpty())
        return remembered.toStdString();
    return GlobalEvn::kDatabaseFileName;
}
