#pragma once

#include <QIcon>
#include <QString>

// Resources the skin reads by id from the program's resource file.
class SkinResource {
public:
    static constexpr int kProgramIcon = 128;

    static QString iconPath(int id) { return QStringLiteral(":/ICON/%1").arg(id); }
    static QString toolbarPath(int id) { return QStringLiteral(":/TOOLBAR/%1").arg(id); }
    static QString themePath(int id) { return QStringLiteral(":/THREME_ID/%1").arg(id); }
    static QIcon icon(int id) { return QIcon(iconPath(id)); }
};
