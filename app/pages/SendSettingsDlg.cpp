#include "pages/SendSettingsDlg.h"

#include "engine/codec/PduCodec.h"
#include "facade/SystemSettingOp.h"
#include "shell/DatabaseCall.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

std::vector<SendSettingsDlg::ValidityChoice> SendSettingsDlg::validityChoices() {
    // TS 23.040 relative format: (n+1)×5 minutes up to 143, then 12 hours
    // plus (n−143)×30 minutes up to 167, (n−166) days up to 196, (n−192) weeks.
    return {{0, tr("5分钟（默认）")}, {11, tr("1小时")}, {71, tr("6小时")},
            {143, tr("12小时")},      {167, tr("1天")},  {168, tr("2天")},
            {169, tr("3天")},         {173, tr("1周")},  {255, tr("63周（最长）")}};
}

SendSettingsDlg::SendSettingsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("sendSettingsDialog"));
    setWindowTitle(tr("发送设置"));
    sevenBit_ = new QCheckBox(tr("只含英文字母等GSM字符的短信用7位编码发送（每条160字）"), this);
    sevenBit_->setObjectName(QStringLiteral("use7Bit"));
    validity_ = new QComboBox(this);
    validity_->setObjectName(QStringLiteral("validityPeriod"));

    const Engine::SubmitOptions current = Engine::submitOptionsFromSettings();
    sevenBit_->setChecked(current.sevenBitWhenPossible);
    for (const ValidityChoice& choice : validityChoices())
        validity_->addItem(choice.text, choice.octet);
    int index = validity_->findData(current.validity);
    if (index < 0) {
        // A value set elsewhere stays choosable as it is.
        validity_->addItem(tr("其他（%1）").arg(current.validity), current.validity);
        index = validity_->count() - 1;
    }
    validity_->setCurrentIndex(index);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* form = new QFormLayout;
    form->addRow(sevenBit_);
    form->addRow(tr("有效期"), validity_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool SendSettingsDlg::save() {
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (settings == nullptr)
        return false;
    return callDatabase("saving the send settings", [&] {
        settings->setItemValue("Use7BitWhenPossible", sevenBit_->isChecked() ? "1" : "0");
        settings->setItemValue("ValidityPeriod", std::to_string(validity_->currentData().toInt()));
    });
}
