#pragma once

#include "pages/ReceivedRecordPage.h"
#include "recstore/Records.h"

// Page 7, "回复短信": the received messages (table ReceiveMsgData).
class SmsReplyMsgPage : public ReceivedRecordPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 316;

    explicit SmsReplyMsgPage(bool active = false);

    static PagerRow toRow(const DataMag::ReplyMessage& record);

protected:
    void deleteRecord(int id) override;
};
