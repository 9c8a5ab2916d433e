#include "numbers/SettingMobileHeaderDlg.h"

#include "ApplicationCore.h"
#include "facade/SystemSettingOp.h"
#include "ports/DialogUnits.h"
#include "shell/DatabaseCall.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/CTransparentStatic.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

SettingMobileHeaderDlg::SettingMobileHeaderDlg(QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent) {
    setMinimumSize(DialogUnits::size(320, 200));
    group_ = new CTGroupBox(this);
    group_->setObjectName(QStringLiteral("group"));
    auto* form = new QGridLayout(group_);
    form->setContentsMargins(DialogUnits::x(14), DialogUnits::y(28), DialogUnits::x(14),
                             DialogUnits::y(20));
    form->setVerticalSpacing(DialogUnits::y(8));
    form->addWidget(addLabel(QStringLiteral("mobileLabel"), tr("移动：")), 0, 0);
    mobile_ = addBox(QStringLiteral("mobile"));
    form->addWidget(mobile_, 0, 1);
    form->addWidget(addLabel(QStringLiteral("telecomLabel"), tr("电信：")), 1, 0);
    telecom_ = addBox(QStringLiteral("telecom"));
    form->addWidget(telecom_, 1, 1);
    form->addWidget(addLabel(QStringLiteral("unicomLabel"), tr("联通：")), 2, 0);
    unicom_ = addBox(QStringLiteral("unicom"));
    form->addWidget(unicom_, 2, 1);
    form->setColumnStretch(1, 1);

    cancel_ = new QPushButton(tr("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    ok_ = new QPushButton(tr("确定"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &SettingMobileHeaderDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &SettingMobileHeaderDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DialogUnits::x(14), DialogUnits::y(8), DialogUnits::x(14),
                               DialogUnits::y(14));
    layout->addWidget(group_, 1);
    layout->addLayout(buttons);
}

QLineEdit* SettingMobileHeaderDlg::addBox(const QString& name) {
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    return box;
}

CTransparentStatic* SettingMobileHeaderDlg::addLabel(const QString& name, const QString& text) {
    auto* label = new CTransparentStatic(text, this);
    label->setObjectName(name);
    return label;
}

bool SettingMobileHeaderDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    setWindowTitle(tr("号码规则"));
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (settings == nullptr)
        return true;
    const std::pair<const char*, QLineEdit*> boxes[] = {
        {kMobileSetting, mobile_}, {kTelecomSetting, telecom_}, {kUnicomSetting, unicom_}};
    for (const auto& entry : boxes) {
        // Named copies: a lambda cannot capture structured bindings in C++20 on clang 14.
        const char* name = entry.first;
        QLineEdit* box = entry.second;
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
        for (const auto& entry : boxes) {
            // Named copies: a lambda cannot capture structured bindings in C++20 on clang 14.
            const char* name = entry.first;
            const std::string text = entry.second->text().toStdString();
            callDatabase(std::string("writing ") + name,
                         [&] { settings->setItemValue(name, text); });
        }
    }
    // The new prefixes apply from now on, not only after a restart.
    if (ApplicationCore* core = ApplicationCore::getSingletonPtr())
        core->reloadMobileToken();
    BaseSkinDialog::accept();
}
