#pragma once

#include "pages/LivePage.h"

// Page 10, "回复实况": every received message as it arrives.
class SmsReceiveReplyDataLivingPage : public LivePage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 322;

    explicit SmsReceiveReplyDataLivingPage(bool active = false);

    using LiveEntryView::addLiveEntry;
    void addLiveEntry(const DataMag::ReplyMessage& record, int port) override;

    // "号码：…内容：…绑定用户：…绑定号码：…"; the time has its own column.
    static QString entryFor(const DataMag::ReplyMessage& record);
};
