#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "系统参数": the named settings the program and ostrel-smsd read, in four
// groups (reply upload, web pages, sending, HTTP interface). A setting is
// written only when the operator changed it, so a value stored by hand and a
// default that was never stored stay as they are. Keys are shown masked.
// The text coding and validity period stay in "发送设置", opened from here.
class SystemSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit SystemSettingsDlg(QWidget* parent = nullptr);

    // Checks the addresses and writes the changed settings; false (with a
    // message box, or a log line when the store fails) when nothing was written.
    bool save();

    // The editor of a setting, found by its setting name; null when the
    // dialog has none of that kind.
    QLineEdit* textEditor(const std::string& setting) const;
    QSpinBox* numberEditor(const std::string& setting) const;
    // The "显示" box next to a masked key.
    QCheckBox* showKeyBox(const std::string& setting) const;
    QPushButton* sendSettingsButton() const { return sendSettings_; }

private:
    enum class TextKind { Plain, WebPage, Listen, Secret, ClockTime };
    struct TextField {
        std::string setting;
        TextKind kind;
        QLineEdit* edit;
        QCheckBox* shown; // secrets only
        std::optional<std::string> stored;
    };
    struct NumberField {
        std::string setting;
        QSpinBox* box;
        int loaded; // what the box showed when the dialog opened
    };

    // hint: the field's grey text while the setting is not stored.
    void addText(QFormLayout* form, const char* setting, const QString& caption, TextKind kind,
                 const QString& hint = QString());
    void addNumber(QFormLayout* form, const char* setting, const QString& caption, int minimum,
                   int maximum, int fallback);
    // The first field whose text cannot be used, with the reason; none when all can.
    bool checkTexts(QString& problem) const;

    std::vector<TextField> texts_;
    std::vector<NumberField> numbers_;
    QPushButton* sendSettings_ = nullptr;
};
