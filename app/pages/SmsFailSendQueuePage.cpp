#include "pages/SmsFailSendQueuePage.h"

#include <QCoreApplication>

SmsFailSendQueuePage::SmsFailSendQueuePage(bool active)
    : SmsQueuePage(active,
                   {kTemplateId, QCoreApplication::translate("SmsFailSendQueuePage", "失败队列"),
                    DataMag::SmsFailed, IdRefresh, IdAction,
                    QCoreApplication::translate("SmsFailSendQueuePage", "重新发送"),
                    DataMag::SmsWaiting, false, true}) {}
