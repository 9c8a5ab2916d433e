#pragma once

#include "skinkit/BaseSkinDialog.h"

class CTransparentStatic;
class ImportProgressRunner;
class MobileEidit;
class QPushButton;

namespace Mp {
class MobileToken;
}

// "粘贴或手动输入": numbers pasted or typed into a large box go into the
// pre-stored list; only what the recogniser finds in the text is stored.
class InputMobileNumberDlg : public BaseSkinDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 324;
    static constexpr int kTextLimit = 10485760;
    enum ControlId { IdLabel = 1022, IdNumbers = 1006, IdPaste = 1002 };

    // token null: the recogniser start-up built.
    explicit InputMobileNumberDlg(const Mp::MobileToken* token = nullptr,
                                  QWidget* parent = nullptr);
    ~InputMobileNumberDlg() override;

    MobileEidit* numberBox() const { return box_; }
    QPushButton* pasteButton() const { return paste_; }
    QPushButton* okButton() const { return ok_; }
    ImportProgressRunner& runner() const { return *runner_; }

public slots:
    // Stores the numbers of the box and closes; no message.
    void accept() override;
    void reject() override;

protected:
    bool onInitDialog() override;

private:
    const Mp::MobileToken& token_;
    CTransparentStatic* label_ = nullptr;
    MobileEidit* box_ = nullptr;
    QPushButton* paste_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* ok_ = nullptr;
    ImportProgressRunner* runner_ = nullptr;
    bool closing_ = false;
};
