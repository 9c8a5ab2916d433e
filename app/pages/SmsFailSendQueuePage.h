#pragma once

#include "pages/SmsQueuePage.h"

// The queue page of the messages whose sending failed; "重新发送" queues the checked ones again.
class SmsFailSendQueuePage : public SmsQueuePage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 314;
    static constexpr int IdRefresh = 1005;
    static constexpr int IdAction = 1014;

    explicit SmsFailSendQueuePage(bool active = false);
};
