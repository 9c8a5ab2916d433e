#include "pages/SmsSendedQueuePage.h"

SmsSendedQueuePage::SmsSendedQueuePage(bool active)
    : SmsQueuePage(active, {kTemplateId, QStringLiteral("发送记录"), DataMag::SmsSent, IdRefresh,
                            IdAction, QStringLiteral("重发选中"), DataMag::SmsWaiting, true}) {}
