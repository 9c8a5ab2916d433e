#include "pages/SmsSendQueuePage.h"

#include <QCoreApplication>

SmsSendQueuePage::SmsSendQueuePage(bool active)
    : SmsQueuePage(active,
                   {kTemplateId, QCoreApplication::translate("SmsSendQueuePage", "发送队列"),
                    DataMag::SmsWaiting, IdRefresh, IdAction,
                    QCoreApplication::translate("SmsSendQueuePage", "停止选中"),
                    DataMag::SmsStopped}) {}
