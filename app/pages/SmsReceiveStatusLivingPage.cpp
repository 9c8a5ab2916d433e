#include "pages/SmsReceiveStatusLivingPage.h"

#include "corekit/Utility.h"

SmsReceiveStatusLivingPage::SmsReceiveStatusLivingPage(bool active)
    : LivePage(active, kTemplateId, QStringLiteral("短信状态实况")) {}

QString SmsReceiveStatusLivingPage::entryFor(const DataMag::SmsStatus& record) {
    return QStringLiteral("号码：") + QString::fromStdString(record.Mobile) +
           QStringLiteral("到达时间：") +
           QString::fromStdString(Common::Utility::ConvertDateToString(record.ReceiveTime)) +
           QStringLiteral("状态：") + QString::fromStdString(record.Status) +
           (record.QueueID > 0 ? QStringLiteral("短信：#%1").arg(record.QueueID) : QString());
}

void SmsReceiveStatusLivingPage::addLiveEntry(const DataMag::SmsStatus& record) {
    addEntryText(entryFor(record));
}
