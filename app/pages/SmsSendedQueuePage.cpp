#include "pages/SmsSendedQueuePage.h"

#include <QCoreApplication>

SmsSendedQueuePage::SmsSendedQueuePage(bool active)
    : SmsQueuePage(active,
                   {kTemplateId, QCoreApplication::translate("SmsSendedQueuePage", "发送记录"),
                    DataMag::SmsSent, IdRefresh, IdAction,
                    QCoreApplication::translate("SmsSendedQueuePage", "重发所选"),
                    DataMag::SmsWaiting, true, true}) {}
