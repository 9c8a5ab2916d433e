#include "pages/SmsReceiveReplyDataLivingPage.h"

#include "corekit/Utility.h"

SmsReceiveReplyDataLivingPage::SmsReceiveReplyDataLivingPage(bool active)
    : LivePage(active, kTemplateId, QStringLiteral("短信回复实况")) {}

QString SmsReceiveReplyDataLivingPage::entryFor(const DataMag::ReplyMessage& record) {
    return QStringLiteral("到达时间") +
           QString::fromStdString(Common::Utility::ConvertDateToString(record.ReceiveTime)) +
           QStringLiteral("号码：") + QString::fromStdString(record.Mobile) +
           QStringLiteral("内容：") + QString::fromStdString(record.Message) +
           QStringLiteral("绑定用户：") + QString::fromStdString(record.UserID) +
           QStringLiteral("绑定号码：") + QString::fromStdString(record.BandMobile);
}

void SmsReceiveReplyDataLivingPage::addLiveEntry(const DataMag::ReplyMessage& record) {
    addEntryText(entryFor(record));
}
