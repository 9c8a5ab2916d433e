#pragma once

#include <QColor>
#include <QToolBar>

// A tool bar painted with a gradient from the light to the dark colour.
class CEnToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CEnToolBar(QWidget* parent = nullptr);

    void SetBackgroundColors(const QColor& light, const QColor& dark, int style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor light_;
    QColor dark_;
    bool colours_ = false;
};
