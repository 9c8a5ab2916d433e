#include "skinkit/OstrelTransparentCheckButton.h"

// A child widget without an auto-filled background is composed over its
// parent's freshly painted pixels, so nothing of the parent is cached here:
// every repaint shows what lies under the button at that moment.
OstrelTransparentCheckButton::OstrelTransparentCheckButton(QWidget* parent) : QRadioButton(parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
}

OstrelTransparentCheckButton::OstrelTransparentCheckButton(const QString& text, QWidget* parent)
    : OstrelTransparentCheckButton(parent) {
    setText(text);
}
