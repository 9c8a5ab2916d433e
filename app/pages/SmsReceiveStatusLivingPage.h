#pragma once

#include "pages/LivePage.h"

// Page 9, "回执实况": every delivery status report as it arrives.
class SmsReceiveStatusLivingPage : public LivePage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 321;

    explicit SmsReceiveStatusLivingPage(bool active = false);

    using LiveEntryView::addLiveEntry;
    void addLiveEntry(const DataMag::SmsStatus& record, int port) override;

    // "号码：…状态：…"; the time has its own column.
    static QString entryFor(const DataMag::SmsStatus& record);
};
