#include "skinkit/UiThemeLoader.h"

#include "skinkit/CThemed.h"
#include "skinkit/CUIThemeFile.h"
#include "skinkit/SkinResource.h"

UITHEME UiThemeLoader::load(int resourceId) {
    return load(SkinResource::themePath(resourceId));
}

UITHEME UiThemeLoader::load(const QString& path) {
    CUIThemeFile file;
    if (CThemed::IsThemeActive() && file.LoadThemeFile(path)) {
        UITHEME theme;
        file.GetTheme(theme);
        return theme;
    }
    // No theme: flat face colours; not worth a message to anyone.
    return CUIThemeFile::fallbackTheme();
}
