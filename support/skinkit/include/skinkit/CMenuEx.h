#pragma once

#include <QColor>
#include <QMenuBar>

// A menu bar with a background colour of its own.
class CMenuEx : public QMenuBar {
    Q_OBJECT
public:
    explicit CMenuEx(QWidget* parent = nullptr);

    void SetBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return background_; }

private:
    QColor background_;
};
