#include "pages/SmsFailSendQueuePage.h"

SmsFailSendQueuePage::SmsFailSendQueuePage(bool active)
    : SmsQueuePage(active, {kTemplateId, QStringLiteral("失败队列"), DataMag::SmsFailed, IdRefresh,
                            IdAction, QStringLiteral("重新发送"), DataMag::SmsWaiting}) {}
