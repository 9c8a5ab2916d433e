#include "pages/SmsSendDataLivingPage.h"

SmsSendDataLivingPage::SmsSendDataLivingPage(bool active)
    : LivePage(active, kTemplateId, QStringLiteral("发送实况")) {}

QString SmsSendDataLivingPage::entryFor(const DataMag::SmsInfoData& record) {
    return QStringLiteral("状态：") +
           (record.DataType == DataMag::SmsSent ? QStringLiteral("成功 ")
                                                : QStringLiteral("失败 ")) +
           QStringLiteral("号码：") + QString::fromStdString(record.Mobile) +
           QStringLiteral("内容：") + QString::fromStdString(record.Message);
}

void SmsSendDataLivingPage::addLiveEntry(const DataMag::SmsInfoData& record) {
    addEntryText(entryFor(record));
}
