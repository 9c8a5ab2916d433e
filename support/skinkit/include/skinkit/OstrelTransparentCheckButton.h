#pragma once

#include <QRadioButton>

// A radio/check button without a background of its own: the parent's pixels
// (its gradient) show through, repainted whenever the parent repaints.
class OstrelTransparentCheckButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OstrelTransparentCheckButton(QWidget* parent = nullptr);
    OstrelTransparentCheckButton(const QString& text, QWidget* parent = nullptr);
};
