#include "skinkit/CTransparentStatic.h"

CTransparentStatic::CTransparentStatic(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
}

CTransparentStatic::CTransparentStatic(const QString& text, QWidget* parent)
    : CTransparentStatic(parent) {
    setText(text);
}
