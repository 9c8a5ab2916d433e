#pragma once

#include <string>

class QWidget;

// The clipboard as the number edit box uses it during one paste.
class CoreClipBoard {
public:
    explicit CoreClipBoard(QWidget* box);

    // The clipboard's text, UTF-8; empty when it holds no text.
    std::string getClipboardContent() const;
    // Makes text (UTF-8) the clipboard's text.
    void setClipBoardContent(const std::string& text);

private:
    QWidget* box_;
};
