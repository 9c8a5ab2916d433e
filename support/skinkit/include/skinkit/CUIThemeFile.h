#pragma once

#include "skinkit/UITHEME.h"

#include <QString>

// Reads a theme XML: root "UI", a "STYLE" element with VALUE, and one element
// per colour with decimal R, G and B attributes.
class CUIThemeFile {
public:
    // Loads the theme of the given resource id (":/THREME_ID/<id>").
    bool LoadThemeFile(int resourceId);
    // Loads a theme from a file or resource path.
    bool LoadThemeFile(const QString& path);
    // Parses theme text; false when it is not a well-formed theme.
    bool LoadThemeText(const QByteArray& text);

    // The loaded theme; the fallback record when nothing was loaded.
    void GetTheme(UITHEME& theme) const { theme = theme_; }

    // The record used when no theme loads: flat button-face colours, lines in
    // the button-shadow colour.
    static UITHEME fallbackTheme();

private:
    UITHEME theme_ = fallbackTheme();
    bool loaded_ = false;
};
