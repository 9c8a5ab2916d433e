#include "skinkit/CTGroupBox.h"

#include "skinkit/UiThemeLoader.h"

#include <QPainter>
#include <QStyleOptionGroupBox>

CTGroupBox::CTGroupBox(QWidget* parent) : QGroupBox(parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    lineColor_ = UiThemeLoader::load().crAppLines;
}

CTGroupBox::CTGroupBox(const QString& title, QWidget* parent) : CTGroupBox(parent) {
    setTitle(title);
}

void CTGroupBox::setLineColor(const QColor& color) {
    lineColor_ = color;
    update();
}

void CTGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int textHeight = title().isEmpty() ? 0 : metrics.height();
    const QRect frame = rect().adjusted(0, textHeight / 2, -1, -1);

    painter.setPen(lineColor_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (title().isEmpty()) {
        painter.drawRect(frame);
        return;
    }
    // The frame's top line leaves a gap for the title.
    const int textLeft = 8;
    const int textWidth = metrics.horizontalAdvance(title()) + 6;
    painter.drawLine(frame.topLeft(), QPoint(frame.left() + textLeft - 3, frame.top()));
    painter.drawLine(QPoint(frame.left() + textLeft + textWidth - 3, frame.top()),
                     frame.topRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
    painter.drawLine(frame.bottomRight(), frame.bottomLeft());
    painter.drawLine(frame.bottomLeft(), frame.topLeft());

    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(textLeft, 0, textWidth, textHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     title());
}
