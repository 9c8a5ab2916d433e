#include "pages/SmsStopQueuePage.h"

#include <QCoreApplication>

SmsStopQueuePage::SmsStopQueuePage(bool active)
    : SmsQueuePage(active,
                   {kTemplateId, QCoreApplication::translate("SmsStopQueuePage", "停发队列"),
                    DataMag::SmsStopped, IdRefresh, IdAction,
                    QCoreApplication::translate("SmsStopQueuePage", "重发所选"),
                    DataMag::SmsWaiting}) {}
