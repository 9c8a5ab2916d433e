#include "numbers/SettingMobileHeaderDlg.h"

#include "facade/SystemSettingOp.h"
#include "ports/DialogUnits.h"
#include "shell/DatabaseCall.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/CTransparentStatic.h"

#include <QLineEdit>
#include <QPushButton>

SettingMobileHeaderDlg::SettingMobileHeaderDlg(QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent) {
    setFixedSize(DialogUnits::size(320, 200));
    group_ = new CTGroupBox(this);
    group_->setGeometry(DialogUnits::rect(14, 8, 290, 136));
    addLabel(QStringLiteral("移动："), 28, 43, 28, 12);
    mobile_ = addBox(65, 41, 222, 14);
    addLabel(QStringLiteral("电信："), 27, 68, 28, 14);
    telecom_ = addBox(64, 65, 222, 15);
    addLabel(QStringLiteral("联通："), 28, 91, 31, 10);
    unicom_ = addBox(63, 88, 224, 16);

    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setGeometry(DialogUnits::rect(86, 160, 50, 14));
    cancel_->setAutoDefault(false);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setGeometry(DialogUnits::rect(179, 158, 50, 14));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &SettingMobileHeaderDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &SettingMobileHeaderDlg::reject);
}

QLineEdit* SettingMobileHeaderDlg::addBox(int x, int y, int w, int h) {
    auto* box = new QLineEdit(this);
    box->setGeometry(DialogUnits::rect(x, y, w, h));
    return box;
}

CTransparentStatic* SettingMobileHeaderDlg::addLabel(const QString& text, int x, int y, int w,
                                                     int h) {
    auto* label = new CTransparentStatic(text, this);
    label->setGeometry(DialogUnits::rect(x, y, w, h));
    return label;
}

bool SettingMobileHeaderDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (settings == nullptr)
        return true;
    const std::pair<const char*, QLineEdit*> boxes[] = {
        {kMobileSetting, mobile_}, {kTelecomSetting, telecom_}, {kUnicomSetting, unicom_}};
    for (const auto& [name, box] : boxes) {
        std::string value;
        callDatabase(std::string("reading ") + name,
                     [&, key = name] { value = settings->getItemValue(key); });
        box->setText(QString::fromStdString(value));
        // Long lists are read from their start.
        box->setCursorPosition(0);
    }
    return true;
}

void SettingMobileHeaderDlg::accept() {
    initDialog();
    if (SystemSettingOp* settings = SystemSettingOp::getSingletonPtr()) {
        const std::pair<const char*, QLineEdit*> boxes[] = {
            {kMobileSetting, mobile_}, {kTelecomSetting, telecom_}, {kUnicomSetting, unicom_}};
        for (const auto& [name, box] : boxes)
            callDatabase(std::string("writing ") + name, [&, key = name, edit = box] {
                settings->setItemValue(key, edit->text().toStdString());
            });
    }
    BaseSkinDialog::accept();
}
