#include "skinkit/CUIThemeFile.h"

#include "skinkit/SkinResource.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QXmlStreamReader>
#include <array>
#include <optional>

namespace {

struct ColourElement {
    const char* name;
    QColor UITHEME::*field;
};

// The colour elements in the record's order.
constexpr std::array<ColourElement, 8> kColourElements{{
    {"APPBACKDARK", &UITHEME::crAppBackDark},
    {"APPBACKLIGHT", &UITHEME::crAppBackLight},
    {"APPLINES", &UITHEME::crAppLines},
    {"MENUBACK", &UITHEME::crMenuBack},
    {"TOOLBARDARK", &UITHEME::crToolbarDark},
    {"TOOLBARLIGHT", &UITHEME::crToolbarLight},
    {"STATUSBARDARK", &UITHEME::crStatusBarDark},
    {"STATUSBARLIGHT", &UITHEME::crStatusBarLight},
}};

std::optional<int> channel(const QXmlStreamAttributes& attributes, const char* name) {
    bool ok = false;
    const int value = attributes.value(QLatin1String(name)).toInt(&ok);
    if (!ok || value < 0 || value > 255)
        return std::nullopt;
    return value;
}

} // namespace

UITHEME CUIThemeFile::fallbackTheme() {
    // Without an application object there is no palette to ask; Qt's own
    // defaults stand in.
    const QPalette palette = qApp ? QApplication::palette() : QPalette();
    const QColor face = palette.color(QPalette::Button);
    UITHEME theme;
    theme.nStyle = UITHEME::StylePlain;
    theme.crAppBackDark = face;
    theme.crAppBackLight = face;
    theme.crAppLines = palette.color(QPalette::Dark);
    theme.crMenuBack = face;
    theme.crToolbarDark = face;
    theme.crToolbarLight = face;
    theme.crStatusBarDark = face;
    theme.crStatusBarLight = face;
    return theme;
}

bool CUIThemeFile::LoadThemeFile(int resourceId) {
    return LoadThemeFile(SkinResource::themePath(resourceId));
}

bool CUIThemeFile::LoadThemeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LoadThemeText(file.readAll());
}

bool CUIThemeFile::LoadThemeText(const QByteArray& text) {
    UITHEME theme = fallbackTheme();
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("UI"))
        return false;
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("STYLE")) {
            theme.nStyle = attributes.value(QLatin1String("VALUE")) == QLatin1String("GRADIENT")
                               ? UITHEME::StyleGradient
                               : UITHEME::StylePlain;
        } else {
            for (const ColourElement& element : kColourElements) {
                if (xml.name() != QLatin1String(element.name))
                    continue;
                const auto r = channel(attributes, "R");
                const auto g = channel(attributes, "G");
                const auto b = channel(attributes, "B");
                if (!r || !g || !b)
                    return false;
                theme.*element.field = QColor(*r, *g, *b);
            }
        }
        xml.skipCurrentElement();
    }
    if (xml.hasError())
        return false;
    theme_ = theme;
    loaded_ = true;
    return true;
}
