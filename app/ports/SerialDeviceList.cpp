#include "ports/SerialDeviceList.h"

#include <QCollator>
#include <QDir>
#include <algorithm>

namespace {

QStringList entries(const QString& folder, const QStringList& patterns) {
    QDir dir(folder);
    QStringList names = dir.entryList(patterns, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    QCollator collator;
    collator.setNumericMode(true); // ttyUSB2 before ttyUSB10
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    QStringList paths;
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

} // namespace

QStringList SerialDeviceList::find() {
    QStringList found = entries(QStringLiteral("/dev/serial/by-id"), {QStringLiteral("*")});
    found << entries(QStringLiteral("/dev"), {QStringLiteral("ttyUSB*")})
          << entries(QStringLiteral("/dev"), {QStringLiteral("ttyACM*")})
          << entries(QStringLiteral("/dev"), {QStringLiteral("ttyS*")});
    return found;
}
