#pragma once

#include "pages/LivePage.h"

// Page 8, "发送实况": every send attempt with its outcome.
class SmsSendDataLivingPage : public LivePage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 320;

    explicit SmsSendDataLivingPage(bool active = false);

    using LiveEntryView::addLiveEntry;
    void addLiveEntry(const DataMag::SmsInfoData& record, int port) override;

    // "状态：成功 号码：…内容：…", "失败 " for anything but a sent message.
    static QString entryFor(const DataMag::SmsInfoData& record);
};
