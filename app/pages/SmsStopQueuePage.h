#pragma once

#include "pages/SmsQueuePage.h"

// The queue page of the messages the operator stopped; "重发所选" queues the checked ones again.
class SmsStopQueuePage : public SmsQueuePage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 319;
    static constexpr int IdRefresh = 1005;
    static constexpr int IdAction = 1014;

    explicit SmsStopQueuePage(bool active = false);
};
