#pragma once

#include "pages/SmsQueuePage.h"

// The queue page of the sent messages; "重发选中" queues the checked ones for another sending.
class SmsSendedQueuePage : public SmsQueuePage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 317;
    static constexpr int IdRefresh = 1014;
    static constexpr int IdAction = 1005;

    explicit SmsSendedQueuePage(bool active = false);
};
