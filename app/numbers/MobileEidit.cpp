#include "numbers/MobileEidit.h"

#include "numbers/MobilePasteFilter.h"
#include "numbers/SharedMobileToken.h"
#include "skinkit/CoreClipBoard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

MobileEidit::MobileEidit(const Mp::MobileToken* token, QWidget* parent)
    : QPlainTextEdit(parent), token_(SharedMobileToken::get(token)) {}

bool MobileEidit::canInsertFromMimeData(const QMimeData* source) const {
    return source != nullptr && source->hasText();
}

void MobileEidit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr)
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard != nullptr && source == clipboard->mimeData(QClipboard::Clipboard)) {
        // A paste: the clipboard itself is cleaned, then its text goes in.
        // source belongs to the clipboard and is gone once it is rewritten.
        CoreClipBoard board(this);
        const std::string cleaned = MobilePasteFilter::clean(token_, board.getClipboardContent());
        board.setClipBoardContent(cleaned);
        insertCleaned(QString::fromStdString(cleaned));
        return;
    }
    // A drop or the selection: cleaned the same way, the clipboard untouched.
    insertCleaned(
        QString::fromStdString(MobilePasteFilter::clean(token_, source->text().toStdString())));
}

void MobileEidit::insertCleaned(const QString& text) {
    if (text.isEmpty())
        return;
    if (textLimit_ > 0) {
        const qsizetype room = textLimit_ - document()->characterCount() + 1;
        if (room <= 0)
            return;
        if (text.size() > room) {
            insertPlainText(text.left(room));
            return;
        }
    }
    insertPlainText(text);
}
