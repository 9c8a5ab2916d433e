#pragma once

#include "skinkit/UITHEME.h"

#include <QString>

// The theme loading every skinned window runs at construction: the theme
// resource when a visual theme is active and it loads, the fallback otherwise.
class UiThemeLoader {
public:
    static constexpr int kThemeResourceId = 329;

    static UITHEME load(int resourceId = kThemeResourceId);
    static UITHEME load(const QString& path);
};
