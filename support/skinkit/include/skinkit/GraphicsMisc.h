#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace GraphicsMisc {

// Fills rect with a linear gradient from crFrom to crTo: top to bottom, or
// left to right when bHorz is set.
void DrawGradient(QPainter& painter, const QRect& rect, const QColor& crFrom, const QColor& crTo,
                  bool bHorz);

} // namespace GraphicsMisc
