#include "shell/RightMainWindow.h"

#include "shell/SheetPageManager.h"

#include <QResizeEvent>

RightMainWindow::RightMainWindow(QWidget* parent) : QWidget(parent) {
    resize(100, 100);
}

RightMainWindow::~RightMainWindow() {
    manager_.reset();
}

void RightMainWindow::createPages(const SheetPageTable& table) {
    if (manager_)
        return;
    manager_ = createSheetPages(this, table);
    manager_->resizePage(size());
}

void RightMainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (manager_)
        manager_->resizePage(event->size());
}
