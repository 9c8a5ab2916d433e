#include "skinkit/GraphicsMisc.h"

#include <QLinearGradient>
#include <QPainter>

namespace GraphicsMisc {

void DrawGradient(QPainter& painter, const QRect& rect, const QColor& crFrom, const QColor& crTo,
                  bool bHorz) {
    if (rect.isEmpty())
        return;
    const QPointF start = rect.topLeft();
    const QPointF end =
        bHorz ? QPointF(rect.right() + 1, rect.top()) : QPointF(rect.left(), rect.bottom() + 1);
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0.0, crFrom);
    gradient.setColorAt(1.0, crTo);
    painter.fillRect(rect, gradient);
}

} // namespace GraphicsMisc
