#pragma once

#include <QLabel>

// A label that paints only its text, so the skinned parent shows through.
class CTransparentStatic : public QLabel {
    Q_OBJECT
public:
    explicit CTransparentStatic(QWidget* parent = nullptr);
    CTransparentStatic(const QString& text, QWidget* parent = nullptr);
};
