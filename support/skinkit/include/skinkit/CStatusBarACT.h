#pragma once

#include <QColor>
#include <QStatusBar>

// A status bar painted with a gradient from the light to the dark colour.
class CStatusBarACT : public QStatusBar {
    Q_OBJECT
public:
    explicit CStatusBarACT(QWidget* parent = nullptr);

    void SetBackgroundColors(const QColor& light, const QColor& dark, int style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor light_;
    QColor dark_;
    bool colours_ = false;
};
