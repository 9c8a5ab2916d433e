#pragma once

#include <QColor>

// The skin's theme record: a style value followed by the eight colours, in the
// order of the theme file's elements.
struct UITHEME {
    enum Style { StylePlain = 0, StyleGradient = 1 };

    int nStyle = StylePlain;
    QColor crAppBackDark;
    QColor crAppBackLight;
    QColor crAppLines;
    QColor crMenuBack;
    QColor crToolbarDark;
    QColor crToolbarLight;
    QColor crStatusBarDark;
    QColor crStatusBarLight;

    friend bool operator==(const UITHEME&, const UITHEME&) = default;
};
