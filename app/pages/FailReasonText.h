#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

// Why a message failed, as words. The link stores the modem's final answer
// ("+CMS ERROR: 38"), "interrupted" when the answer never came, or a word of
// its own; the codes of 3GPP TS 27.005 are shown with their meaning.
class FailReasonText {
    Q_DECLARE_TR_FUNCTIONS(FailReasonText)
public:
    static QString of(const std::string& reason);
    // The meaning of a +CMS error code; empty for a code not in the table.
    static QString cmsMeaning(int code);
};
