#pragma once

#include "skinkit/BaseSkinDialog.h"

class CTGroupBox;
class CTransparentStatic;
class QLineEdit;
class QPushButton;

// "号码规则": the number prefixes of the three carriers, each a comma-separated
// list stored as typed. The recogniser reads them at start-up, so an edit
// takes effect at the next start.
class SettingMobileHeaderDlg : public BaseSkinDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 328;
    enum ControlId { IdMobile = 1006, IdTelecom = 1008, IdUnicom = 1009 };
    static constexpr const char* kMobileSetting = "ChinaMobile";
    static constexpr const char* kTelecomSetting = "ChinaTelicom";
    static constexpr const char* kUnicomSetting = "ChinaUnicom";

    explicit SettingMobileHeaderDlg(QWidget* parent = nullptr);

    QLineEdit* mobileBox() const { return mobile_; }
    QLineEdit* telecomBox() const { return telecom_; }
    QLineEdit* unicomBox() const { return unicom_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    // Writes the three settings, then closes.
    void accept() override;

protected:
    // Reads the three settings into the boxes.
    bool onInitDialog() override;

private:
    QLineEdit* addBox(const QString& name);
    CTransparentStatic* addLabel(const QString& name, const QString& text);

    CTGroupBox* group_ = nullptr;
    QLineEdit* mobile_ = nullptr;
    QLineEdit* telecom_ = nullptr;
    QLineEdit* unicom_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* ok_ = nullptr;
};
