#include "pages/CampaignConfirmDlg.h"

#include "facade/CampaignOp.h"
#include "facade/DeliveryOp.h"
#include "skinkit/MessageBox.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CampaignConfirmDlg::Answer CampaignConfirmDlg::ask(QWidget* parent, const QString& text,
                                                   bool offerDuplicates) {
    Answer answer;
    bool removeDuplicates = true;
    const MessageBox::Button hooked = MessageBox::hookedAnswer(
        text, QMessageBox::Ok, offerDuplicates ? &removeDuplicates : nullptr);
    if (hooked != QMessageBox::NoButton) {
        answer.accepted = hooked == QMessageBox::Ok;
        answer.name = CampaignOp::defaultName(DeliveryOp::now());
        answer.removeDuplicates = removeDuplicates;
        return answer;
    }
    CampaignConfirmDlg dialog(parent, text, offerDuplicates);
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    return dialog.answer();
}

CampaignConfirmDlg::CampaignConfirmDlg(QWidget* parent, const QString& text, bool offerDuplicates)
    : QDialog(parent) {
    setObjectName(QStringLiteral("campaignConfirmDlg"));
    setWindowTitle(tr("确认群发"));
    summary_ = new QLabel(text, this);
    summary_->setObjectName(QStringLiteral("campaignSummary"));
    summary_->setWordWrap(true);
    name_ = new QLineEdit(QString::fromStdString(CampaignOp::defaultName(DeliveryOp::now())), this);
    name_->setObjectName(QStringLiteral("campaignName"));
    name_->setMinimumWidth(220);
    schedule_ = new QCheckBox(tr("定时发送"), this);
    schedule_->setObjectName(QStringLiteral("scheduleCheck"));
    start_ = new QDateTimeEdit(QDateTime::currentDateTime().addSecs(3600), this);
    start_->setObjectName(QStringLiteral("startTime"));
    start_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    start_->setCalendarPopup(true);
    start_->setEnabled(false);
    connect(schedule_, &QCheckBox::toggled, start_, &QWidget::setEnabled);
    duplicates_ = new QCheckBox(tr("去除重复号码"), this);
    duplicates_->setObjectName(QStringLiteral("removeDuplicates"));
    duplicates_->setChecked(true);
    duplicates_->setVisible(offerDuplicates);

    auto* form = new QFormLayout;
    form->addRow(tr("任务名称："), name_);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(schedule_);
    startRow->addWidget(start_, 1);
    form->addRow(tr("开始时间："), startRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("campaignButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addLayout(form);
    layout->addWidget(duplicates_);
    layout->addWidget(buttons);
}

CampaignConfirmDlg::Answer CampaignConfirmDlg::answer() const {
    Answer result;
    result.accepted = true;
    result.name = name_->text().trimmed().toStdString();
    if (schedule_->isChecked())
        result.startAt = start_->dateTime().toSecsSinceEpoch();
    result.removeDuplicates = duplicates_->isChecked();
    return result;
}
