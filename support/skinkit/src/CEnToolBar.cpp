#include "skinkit/CEnToolBar.h"

#include "skinkit/GraphicsMisc.h"

#include <QPainter>

CEnToolBar::CEnToolBar(QWidget* parent) : QToolBar(parent) {}

void CEnToolBar::SetBackgroundColors(const QColor& light, const QColor& dark, int /*style*/) {
    light_ = light;
    dark_ = dark;
    colours_ = true;
    update();
}

void CEnToolBar::paintEvent(QPaintEvent* event) {
    if (!colours_) {
        QToolBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    GraphicsMisc::DrawGradient(painter, rect(), light_, dark_, false);
}
