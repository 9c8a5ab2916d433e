#include "pages/ReceivedRecordPage.h"

#include "shell/DatabaseCall.h"

#include <QCoreApplication>
#include <QPushButton>

ReceivedRecordPage::ReceivedRecordPage(bool active, int templateId, const QString& groupCaption,
                                       const QString& selectAllCaption, Source source,
                                       std::vector<PagerColumn> columns)
    : RecordListPage(active, templateId, groupCaption, std::move(source), std::move(columns),
                     {{IdSelectAll, selectAllCaption},
                      {IdRefresh, QCoreApplication::translate("ReceivedRecordPage", "刷新数据")},
                      {IdDelete, QCoreApplication::translate("ReceivedRecordPage", "删除所选")}}) {
    connect(button(IdSelectAll), &QPushButton::clicked, this, [this] { pager().checkAllRows(); });
    connect(button(IdRefresh), &QPushButton::clicked, this, [this] { pager().showFirstPage(); });
    connect(button(IdDelete), &QPushButton::clicked, this, [this] { deleteCheckedRecords(); });
}

void ReceivedRecordPage::deleteCheckedRecords() {
    pager().forEachCheckedRow(
        [this](int id) { callDatabase("deleting a record", [&] { deleteRecord(id); }); }, true);
    pager().showFirstPage();
}
