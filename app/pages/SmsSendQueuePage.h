#pragma once

#include "pages/SmsQueuePage.h"

// The queue page of the messages waiting to be sent; "停止选中" stops the checked ones.
class SmsSendQueuePage : public SmsQueuePage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 318;
    static constexpr int IdRefresh = 1014;
    static constexpr int IdAction = 1005;

    explicit SmsSendQueuePage(bool active = false);
};
