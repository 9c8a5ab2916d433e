#pragma once

#include "pages/RecordListPage.h"
#include "recstore/Records.h"

#include <QTimer>

// "发送中": the messages a port of this or another program has claimed and
// not yet finished, with the port that holds each and since when. While it is
// shown it reads them again every second, since ports of other programs send
// without telling this window.
class SmsSendingQueuePage : public RecordListPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 331;
    static constexpr int kPageSize = 180;
    static constexpr int kRefreshMs = 1000;
    enum ControlId { IdRefresh = 1014 };

    explicit SmsSendingQueuePage(bool active = false);

    bool activatePage() override;
    bool deactivatePage() override;

    static PagerRow toRow(const DataMag::SmsInfoData& record);
    const QTimer& refreshTimer() const { return timer_; }

private:
    QTimer timer_;
};
