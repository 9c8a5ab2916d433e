#include "pages/SmsSendQueuePage.h"

SmsSendQueuePage::SmsSendQueuePage(bool active)
    : SmsQueuePage(active, {kTemplateId, QStringLiteral("发送队列"), DataMag::SmsWaiting, IdRefresh,
                            IdAction, QStringLiteral("停止选中"), DataMag::SmsStopped}) {}
