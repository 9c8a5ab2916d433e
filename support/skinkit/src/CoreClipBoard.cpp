#include "skinkit/CoreClipBoard.h"

#include <QClipboard>
#include <QGuiApplication>

CoreClipBoard::CoreClipBoard(QWidget* box) : box_(box) {}

std::string CoreClipBoard::getClipboardContent() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text().toStdString() : std::string();
}

void CoreClipBoard::setClipBoardContent(const std::string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
}
