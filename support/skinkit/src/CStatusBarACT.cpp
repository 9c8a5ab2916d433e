#include "skinkit/CStatusBarACT.h"

#include "skinkit/GraphicsMisc.h"

#include <QPainter>

CStatusBarACT::CStatusBarACT(QWidget* parent) : QStatusBar(parent) {}

void CStatusBarACT::SetBackgroundColors(const QColor& light, const QColor& dark, int /*style*/) {
    light_ = light;
    dark_ = dark;
    colours_ = true;
    update();
}

void CStatusBarACT::paintEvent(QPaintEvent* event) {
    if (colours_) {
        QPainter painter(this);
        GraphicsMisc::DrawGradient(painter, rect(), light_, dark_, false);
    }
    // The base paints the temporary message and the pane separators.
    QStatusBar::paintEvent(event);
}
