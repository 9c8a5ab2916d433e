#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

// A delivery receipt's status as words: the modem gives TP-Status as two hex
// digits ("00" delivered; 20-3F still being tried; anything else failed),
// other sources a word such as "DELIVRD".
class ReceiptText {
    Q_DECLARE_TR_FUNCTIONS(ReceiptText)
public:
    static QString of(const std::string& status);
};
