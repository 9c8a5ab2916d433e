#pragma once

// Whether the skin's visual theme is in use. On by default; switching it off
// makes every skinned window fall back to the flat button-face colours.
class CThemed {
public:
    static bool IsThemeActive();
    static void SetThemeActive(bool active);
};
