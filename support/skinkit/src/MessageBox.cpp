#include "skinkit/MessageBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <deque>

namespace {

// Hooks are GUI-thread state, as every message box is.
struct Hooks {
    std::deque<MessageBox::Button> nextAnswers;
    std::deque<bool> nextChecks;
    bool autoAnswer = false;
    QStringList shownTexts;
    QStringList shownDetails;
};

Hooks& hooks() {
    static Hooks instance;
    return instance;
}

MessageBox::Button firstButton(MessageBox::Buttons buttons) {
    for (MessageBox::Button b :
         {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        if (buttons.testFlag(b))
            return b;
    }
    return QMessageBox::NoButton;
}

} // namespace

MessageBox::Button MessageBox::information(QWidget* parent, const QString& text) {
    return show(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

MessageBox::Button MessageBox::information(QWidget* parent, const QString& text,
                                           const QString& details) {
    return show(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok, {},
                nullptr, details);
}

MessageBox::Button MessageBox::warning(QWidget* parent, const QString& text) {
    return show(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

MessageBox::Button MessageBox::question(QWidget* parent, const QString& text, Buttons buttons,
                                        Button defaultButton) {
    return show(parent, QMessageBox::Question, text, buttons, defaultButton);
}

bool MessageBox::confirm(QWidget* parent, const QString& text, const QString& checkText,
                         bool* checked) {
    bool state = checked != nullptr && *checked;
    const Button answer =
        show(parent, QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel,
             QMessageBox::Ok, checkText, &state);
    if (checked != nullptr)
        *checked = state;
    return answer == QMessageBox::Ok;
}

void MessageBox::setNextCheckState(bool checked) {
    hooks().nextChecks.push_back(checked);
}

void MessageBox::setNextAnswer(Button answer) {
    hooks().nextAnswers.push_back(answer);
}

void MessageBox::setAutoAnswer(bool enabled) {
    hooks().autoAnswer = enabled;
}

QStringList MessageBox::takeShownTexts() {
    QStringList texts;
    texts.swap(hooks().shownTexts);
    return texts;
}

QStringList MessageBox::takeShownDetails() {
    QStringList details;
    details.swap(hooks().shownDetails);
    return details;
}

MessageBox::Button MessageBox::hookedAnswer(const QString& text, Button defaultButton,
                                            bool* checked, const QString& details) {
    Hooks& h = hooks();
    if (checked != nullptr && !h.nextChecks.empty() && (h.autoAnswer || !h.nextAnswers.empty())) {
        *checked = h.nextChecks.front();
        h.nextChecks.pop_front();
    }
    if (!h.nextAnswers.empty()) {
        const Button answer = h.nextAnswers.front();
        h.nextAnswers.pop_front();
        h.shownTexts.append(text);
        h.shownDetails.append(details);
        return answer;
    }
    if (h.autoAnswer) {
        h.shownTexts.append(text);
        h.shownDetails.append(details);
        return defaultButton;
    }
    return QMessageBox::NoButton;
}

MessageBox::Button MessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                    Buttons buttons, Button defaultButton, const QString& checkText,
                                    bool* checked, const QString& details) {
    if (defaultButton == QMessageBox::NoButton)
        defaultButton = firstButton(buttons);
    if (const Button hooked = hookedAnswer(text, defaultButton, checked, details);
        hooked != QMessageBox::NoButton)
        return hooked;
    QMessageBox box(icon, QCoreApplication::applicationName(), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    if (!details.isEmpty())
        box.setDetailedText(details);
    QCheckBox* check = nullptr;
    if (checked != nullptr) {
        check = new QCheckBox(checkText); // owned by the box from here
        check->setObjectName(QStringLiteral("confirmCheck"));
        check->setChecked(*checked);
        box.setCheckBox(check);
    }
    const auto answer = static_cast<Button>(box.exec());
    if (check != nullptr)
        *checked = check->isChecked();
    return answer;
}
