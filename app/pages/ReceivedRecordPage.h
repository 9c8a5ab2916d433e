#pragma once

#include "pages/RecordListPage.h"

// A page of what came back from the network, 100 rows a page: select-all,
// "刷新数据" and "删除所选", which deletes the checked rows for good.
class ReceivedRecordPage : public RecordListPage {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;
    enum ControlId { IdSelectAll = 1004, IdRefresh = 1005, IdDelete = 1014, IdGroup = 1012 };

    // Deletes the record of every checked row, each row leaving the list at
    // once, then shows the first page.
    void deleteCheckedRecords();

protected:
    ReceivedRecordPage(bool active, int templateId, const QString& groupCaption,
                       const QString& selectAllCaption, Source source,
                       std::vector<PagerColumn> columns);

    // Deletes one record by its ID through the page's store.
    virtual void deleteRecord(int id) = 0;
};
