#pragma once

#include "pages/ReceivedRecordPage.h"
#include "recstore/Records.h"

// Page 6, "状态回执": the delivery status reports (table SmsStatus).
class SmsReceiveStatusPage : public ReceivedRecordPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 315;

    explicit SmsReceiveStatusPage(bool active = false);

    static PagerRow toRow(const DataMag::SmsStatus& record);

protected:
    void deleteRecord(int id) override;
};
