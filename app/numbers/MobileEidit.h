#pragma once

#include <QPlainTextEdit>

namespace Mp {
class MobileToken;
}

// The number box: every paste is cleaned down to the numbers it holds, one a
// line. The cleaned text also replaces the clipboard's, so the next paste
// elsewhere gives the same list.
class MobileEidit : public QPlainTextEdit {
    Q_OBJECT
public:
    // token null: the recogniser start-up built.
    explicit MobileEidit(const Mp::MobileToken* token = nullptr, QWidget* parent = nullptr);

    // Longest text the box takes from pastes and drops, in characters.
    void setTextLimit(int characters) { textLimit_ = characters; }
    int textLimit() const { return textLimit_; }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void insertCleaned(const QString& text);

    const Mp::MobileToken& token_;
    int textLimit_ = 0; // 0: no limit
};
