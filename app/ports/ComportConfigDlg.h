#pragma once

#include "skinkit/BaseSkinDialog.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace Engine {
struct PortEntry;
}

// One port's run state, speed and counters. OK writes the entry in place (the
// port list page then saves it and tells the link); the two resets write the
// database at once and are not undone by Cancel.
class ComportConfigDlg : public BaseSkinDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 311;
    static constexpr int kDefaultSpeed = 100;

    // entry is not owned and must outlive the dialog.
    explicit ComportConfigDlg(Engine::PortEntry* entry, QWidget* parent = nullptr);

    void accept() override;

    // The device path in the box when the dialog ended with OK (at first the
    // one the port uses now).
    const QString& devicePath() const { return devicePath_; }
    // "自动启动": the port starts with the program. Set before the dialog
    // shows; read after OK.
    void setAutoStart(bool on) { autoStartWanted_ = on; }
    bool autoStart() const { return autoStartWanted_; }

protected:
    bool onInitDialog() override;

private:
    // What the boxes show, kept apart from the boxes so that a reset can put
    // every box back to its stored text.
    struct Texts {
        QString band;
        QString speed;
        QString successCount;
        QString failCount;
        QString userId;
        QString mobileNo;
        QString portName;
    };

    void buildControls();
    QLineEdit* addEdit(const QString& name);
    QPushButton* addButton(const QString& name, const QString& text);
    QWidget* addLabel(const QString& name, const QString& text);
    void resetSuccessCount();
    void resetFailCount();
    void pushTexts();
    void readTexts();
    int selectedRunFlag() const;

    Engine::PortEntry* entry_;
    Texts texts_;
    bool successReset_ = false;
    bool failReset_ = false;
    QComboBox* runState_ = nullptr;
    QLineEdit* band_ = nullptr;
    QLineEdit* speed_ = nullptr;
    QLineEdit* successCount_ = nullptr;
    QLineEdit* failCount_ = nullptr;
    QLineEdit* userId_ = nullptr;
    QLineEdit* mobileNo_ = nullptr;
    QLineEdit* portName_ = nullptr;
    QComboBox* device_ = nullptr;
    QCheckBox* autoStart_ = nullptr;
    bool autoStartWanted_ = false;
    QString devicePath_;
};
