#include "pages/SmsReceiveStatusLivingPage.h"

#include "pages/ReceiptText.h"

#include <QCoreApplication>

SmsReceiveStatusLivingPage::SmsReceiveStatusLivingPage(bool active)
    : LivePage(active, kTemplateId,
               QCoreApplication::translate("SmsReceiveStatusLivingPage", "短信状态实况")) {}

QString SmsReceiveStatusLivingPage::entryFor(const DataMag::SmsStatus& record) {
    return QCoreApplication::translate("SmsReceiveStatusLivingPage", "号码：") +
           QString::fromStdString(record.Mobile) +
           QCoreApplication::translate("SmsReceiveStatusLivingPage", "状态：") +
           ReceiptText::of(record.Status) +
           (record.QueueID > 0
                ? QCoreApplication::translate("SmsReceiveStatusLivingPage", "短信：#%1")
                      .arg(record.QueueID)
                : QString());
}

void SmsReceiveStatusLivingPage::addLiveEntry(const DataMag::SmsStatus& record, int port) {
    addEntry(record.ReceiveTime, portText(port), entryFor(record));
}
