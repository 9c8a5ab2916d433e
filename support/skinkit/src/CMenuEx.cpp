#include "skinkit/CMenuEx.h"

CMenuEx::CMenuEx(QWidget* parent) : QMenuBar(parent) {}

void CMenuEx::SetBackgroundColor(const QColor& color) {
    background_ = color;
    // The style paints the bar and its items from the palette's window colour.
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Button, color);
    setPalette(p);
    setAutoFillBackground(true);
}
