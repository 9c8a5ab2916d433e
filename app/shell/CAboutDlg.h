#pragma once

#include "skinkit/BaseSkinDialog.h"

class CTransparentStatic;
class QPushButton;

// The About box: program icon, product caption and the maker's line.
class CAboutDlg : public BaseSkinDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 100;
    static constexpr QPoint kIconPosition{50, 45};

    explicit CAboutDlg(QWidget* parent = nullptr);

    CTransparentStatic* caption() const { return caption_; }
    CTransparentStatic* companyLine() const { return company_; }
    QPushButton* okButton() const { return ok_; }

protected:
    bool onInitDialog() override;
    void paintEvent(QPaintEvent* event) override;

private:
    CTransparentStatic* caption_;
    CTransparentStatic* company_;
    QPushButton* ok_;
};
