#pragma once

#include <QGroupBox>

// A group box drawn as a frame in the theme's line colour over the parent's
// background, with its title on the frame.
class CTGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit CTGroupBox(QWidget* parent = nullptr);
    CTGroupBox(const QString& title, QWidget* parent = nullptr);

    void setLineColor(const QColor& color);
    QColor lineColor() const { return lineColor_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor lineColor_;
};
