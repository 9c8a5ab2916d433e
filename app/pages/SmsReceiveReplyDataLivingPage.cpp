#include "pages/SmsReceiveReplyDataLivingPage.h"

#include <QCoreApplication>

SmsReceiveReplyDataLivingPage::SmsReceiveReplyDataLivingPage(bool active)
    : LivePage(active, kTemplateId,
               QCoreApplication::translate("SmsReceiveReplyDataLivingPage", "短信回复实况")) {}

QString SmsReceiveReplyDataLivingPage::entryFor(const DataMag::ReplyMessage& record) {
    return QCoreApplication::translate("SmsReceiveReplyDataLivingPage", "号码：") +
           QString::fromStdString(record.Mobile) +
           QCoreApplication::translate("SmsReceiveReplyDataLivingPage", "内容：") +
           QString::fromStdString(record.Message) +
           QCoreApplication::translate("SmsReceiveReplyDataLivingPage", "绑定用户：") +
           QString::fromStdString(record.UserID) +
           QCoreApplication::translate("SmsReceiveReplyDataLivingPage", "绑定号码：") +
           QString::fromStdString(record.BandMobile);
}

void SmsReceiveReplyDataLivingPage::addLiveEntry(const DataMag::ReplyMessage& record, int port) {
    addEntry(record.ReceiveTime, portText(port), entryFor(record));
}
