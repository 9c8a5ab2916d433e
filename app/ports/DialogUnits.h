#pragma once

#include <QRect>
#include <QSize>

// The dialogs are laid out in dialog units, as their templates give them.
// One horizontal unit is a quarter of the dialog font's average character
// width and one vertical unit an eighth of its height; for the 9-point CJK
// font that is 1.5 and 1.75 pixels.
class DialogUnits {
public:
    static constexpr int kXNum = 3, kXDen = 2;
    static constexpr int kYNum = 7, kYDen = 4;

    static constexpr int x(int units) { return units * kXNum / kXDen; }
    static constexpr int y(int units) { return units * kYNum / kYDen; }
    static QRect rect(int left, int top, int width, int height) {
        return QRect(x(left), y(top), x(width), y(height));
    }
    static QSize size(int width, int height) { return QSize(x(width), y(height)); }
};
