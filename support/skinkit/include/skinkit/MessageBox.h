#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

// The message boxes of the program's fixed texts. Tests answer them through
// the hooks below instead of a real modal box, and read what was shown.
class MessageBox {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    // A box with the text and only an OK button.
    static Button information(QWidget* parent, const QString& text);
    static Button warning(QWidget* parent, const QString& text);
    // An information box with a details area the operator can open (empty: none).
    static Button information(QWidget* parent, const QString& text, const QString& details);
    // A box with the given buttons; defaultButton answers it in auto-answer mode.
    static Button question(QWidget* parent, const QString& text,
                           Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                           Button defaultButton = QMessageBox::NoButton);

    // A question with OK and Cancel and a check box under the text; checked
    // holds the box's state before and after. True for OK.
    static bool confirm(QWidget* parent, const QString& text, const QString& checkText,
                        bool* checked);

    // The next box is not shown and returns this answer (answers queue up).
    static void setNextAnswer(Button answer);
    // The next confirm answered by a hook leaves its check box in this state.
    static void setNextCheckState(bool checked);
    // Every box is answered with its default button without being shown.
    static void setAutoAnswer(bool enabled);
    // Texts of the boxes that the hooks answered, oldest first; clears the list.
    static QStringList takeShownTexts();
    // The details areas of the boxes the hooks answered (empty for a box without), as above.
    static QStringList takeShownDetails();
    // For a dialog of its own that asks like a box: the hooks' answer to its
    // text (recorded as shown, checked set from the next check state), or
    // NoButton when the dialog is to be shown.
    static Button hookedAnswer(const QString& text, Button defaultButton, bool* checked = nullptr,
                               const QString& details = QString());

private:
    static Button show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                       Buttons buttons, Button defaultButton, const QString& checkText = {},
                       bool* checked = nullptr, const QString& details = {});
};
