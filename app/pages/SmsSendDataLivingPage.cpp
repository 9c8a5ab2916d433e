#include "pages/SmsSendDataLivingPage.h"

#include <QCoreApplication>

SmsSendDataLivingPage::SmsSendDataLivingPage(bool active)
    : LivePage(active, kTemplateId,
               QCoreApplication::translate("SmsSendDataLivingPage", "发送实况")) {}

QString SmsSendDataLivingPage::entryFor(const DataMag::SmsInfoData& record) {
    return QCoreApplication::translate("SmsSendDataLivingPage", "状态：") +
           (record.DataType == DataMag::SmsSent
                ? QCoreApplication::translate("SmsSendDataLivingPage", "成功 ")
                : QCoreApplication::translate("SmsSendDataLivingPage", "失败 ")) +
           QCoreApplication::translate("SmsSendDataLivingPage", "号码：") +
           QString::fromStdString(record.Mobile) +
           QCoreApplication::translate("SmsSendDataLivingPage", "内容：") +
           QString::fromStdString(record.Message);
}

void SmsSendDataLivingPage::addLiveEntry(const DataMag::SmsInfoData& record, int port) {
    // The port that tried it; the binding when the record does not say.
    addEntry(record.SendTime, portText(record.SentPort > 0 ? record.SentPort : port),
             entryFor(record));
}
