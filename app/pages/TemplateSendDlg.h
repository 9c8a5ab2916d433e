#pragma once

#include "facade/MessageTemplate.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "模板发送": a CSV number file with named columns and a text with {field}s;
// shows the first texts and the longest one's part count, refuses to send
// while a field has no column or a row no value, and queues one personal
// text per number. Saved templates are picked from a list.
class TemplateSendDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr std::size_t kPreviewCount = 5;

    explicit TemplateSendDlg(QWidget* parent = nullptr);

    void setFileChooser(std::function<QString()> chooser) { chooser_ = std::move(chooser); }

    // Reads the file in the path box; false (with a message) when it fails.
    bool loadFile();
    // Fills the preview from the file and the text; false with the problem
    // shown when sending must wait.
    bool updatePreview();
    // Checks, then queues the texts; returns the number queued (0 when refused).
    int send();
    void saveCurrentTemplate();

    QLineEdit* pathBox() const { return path_; }
    QPlainTextEdit* textBox() const { return text_; }
    QPlainTextEdit* previewBox() const { return preview_; }
    QComboBox* templateBox() const { return templates_; }
    QLineEdit* templateNameBox() const { return name_; }
    QLabel* problemLabel() const { return problem_; }
    QPushButton* sendButton() const { return send_; }

private:
    void reloadTemplates();
    std::string databasePath() const;

    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* templates_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* save_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* close_ = nullptr;
    std::function<QString()> chooser_;
    MessageTemplate::FieldTable table_;
    QString loadedPath_;
};
