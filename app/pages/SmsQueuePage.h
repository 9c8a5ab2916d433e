#pragma once

#include "pages/RecordListPage.h"
#include "recstore/Records.h"

// One view of the outgoing queue: the messages of one DataType, 180 a page,
// with "全选", "刷新数据" and one action that moves the checked messages to
// another DataType. The four queue pages differ only in their Settings.
class SmsQueuePage : public RecordListPage {
    Q_OBJECT
public:
    static constexpr int kPageSize = 180;
    static constexpr int IdSelectAll = 1004;

    struct Settings {
        int templateId;
        QString groupCaption;
        int shownType; // the DataType listed
        int refreshId; // "刷新数据"
        int actionId;  // the action button
        QString actionCaption;
        int targetType;              // the DataType the action sets
        bool deliveryColumn = false; // a column with each message's delivery state
        // The port that sent or failed each message beside the binding, and,
        // without the delivery column, why it failed.
        bool outcomeColumns = false;
    };

    // The delivery state as the sent page shows it; empty when there is none.
    static QString deliveryText(int state, int code);

    // Sets the target DataType of every checked row (the rows stay in the
    // list meanwhile), then shows the first page.
    void moveCheckedMessages();

    const Settings& settings() const { return settings_; }

    // The columns every queue page shows; ComPort is captioned as the binding.
    static PagerRow toRow(const DataMag::SmsInfoData& record);
    // The row as a page with these settings shows it.
    static PagerRow toRow(const DataMag::SmsInfoData& record, const Settings& settings);
    // "Com3"; "不限" for a message that any port may send.
    static QString bindingText(int port);

protected:
    SmsQueuePage(bool active, Settings settings);

private:
    Settings settings_;
};
