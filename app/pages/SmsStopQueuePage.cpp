#include "pages/SmsStopQueuePage.h"

SmsStopQueuePage::SmsStopQueuePage(bool active)
    : SmsQueuePage(active, {kTemplateId, QStringLiteral("停发队列"), DataMag::SmsStopped, IdRefresh,
                            IdAction, QStringLiteral("重发所选"), DataMag::SmsWaiting}) {}
