#include "pages/PrestoreDataPage.h"

#include "facade/PrestoreDataOp.h"
#include "pages/TemplateSendDlg.h"
#include "shell/DatabaseCall.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/CTransparentStatic.h"
#include "skinkit/MessageBox.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

RecordListPage::Source prestoreSource() {
    RecordListPage::Source source;
    source.pageSize = PrestoreDataPage::kPageSize;
    source.count = [](const std::string&) {
        int count = 0;
        if (PrestoreDataOp* op = PrestoreDataOp::getSingletonPtr())
            callDatabase("counting pre-stored numbers",
                         [&] { count = op->getPrestoreDataCount(); });
        return count;
    };
    source.page = makePageQuery<DataMag::PrestoreData>(
        [](const std::string& filter, int page, std::vector<DataMag::PrestoreData>& rows) {
            int result = 0;
            if (PrestoreDataOp* op = PrestoreDataOp::getSingletonPtr())
                callDatabase("reading pre-stored numbers",
                             [&] { result = op->getPrestoreData(filter, page, rows); });
            return result;
        },
        &PrestoreDataPage::toRow);
    return source;
}

RecordListPage::FilterSetup prestoreFilter() {
    RecordListPage::FilterSetup setup;
    setup.queries.columns = DataMag::kPrestoreFilterColumns;
    setup.fields = {false, false, false}; // the number is all a pre-stored row has
    setup.queries.count = [](const DataMag::SqlCondition& condition) {
        int count = 0;
        if (PrestoreDataOp* op = PrestoreDataOp::getSingletonPtr())
            callDatabase("counting pre-stored numbers",
                         [&] { count = op->getPrestoreDataCount(condition); });
        return count;
    };
    setup.queries.page = makeFilteredPageQuery<DataMag::PrestoreData>(
        [](const DataMag::SqlCondition& condition, int page,
           std::vector<DataMag::PrestoreData>& rows) {
            int result = 0;
            if (PrestoreDataOp* op = PrestoreDataOp::getSingletonPtr())
                callDatabase("reading pre-stored numbers",
                             [&] { result = op->getPrestoreData(condition, page, rows); });
            return result;
        },
        &PrestoreDataPage::toRow);
    setup.exportRequest.table = "PreStoreData";
    setup.exportRequest.columns = {{"手机号码", "Mobile"}};
    return setup;
}

} // namespace

PrestoreDataPage::PrestoreDataPage(bool active)
    : RecordListPage(active, kTemplateId, QStringLiteral("预存号码"), prestoreSource(),
                     {{QStringLiteral("手机号码"), 300}},
                     {{IdSelectAll, QStringLiteral("全选")},
                      {IdRefresh, QStringLiteral("刷新数据")},
                      {IdDelete, QStringLiteral("删除所选")},
                      {IdSendChecked, QStringLiteral("发送所选")},
                      {IdSendAll, QStringLiteral("发送全部")},
                      {IdTemplateSend, tr("模板发送")}}) {
    label_ = new CTransparentStatic(QStringLiteral("输入内容："), this);
    message_ = new QPlainTextEdit(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setLineWrapMode(QPlainTextEdit::NoWrap);
    message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    message_->setTabChangesFocus(true);

    connect(button(IdSelectAll), &QPushButton::clicked, this, [this] { pager().checkAllRows(); });
    connect(button(IdRefresh), &QPushButton::clicked, this, [this] { pager().showCurrentPage(); });
    connect(button(IdDelete), &QPushButton::clicked, this, [this] { deleteCheckedNumbers(); });
    connect(button(IdSendChecked), &QPushButton::clicked, this, [this] { sendToCheckedNumbers(); });
    connect(button(IdSendAll), &QPushButton::clicked, this, [this] { sendToAllNumbers(); });
    connect(button(IdTemplateSend), &QPushButton::clicked, this, [this] { openTemplateSend(); });
    enableRecordFilter(prestoreFilter());
}

void PrestoreDataPage::openTemplateSend() {
    TemplateSendDlg dialog(this);
    dialog.exec();
}

PagerRow PrestoreDataPage::toRow(const DataMag::PrestoreData& record) {
    return {record.ID, {QString::fromStdString(record.Mobile)}};
}

void PrestoreDataPage::resizePage(const QRect& area) {
    const QRect local(0, 0, area.width(), area.height());
    const QRect inner = innerRect(local);
    const int innerBottom = inner.top() + inner.height();
    groupBox()->setGeometry(inner);
    // The search row takes the top of the list's place.
    const int barHeight = 34;
    filterBar()->setGeometry(inner.left() + 18, inner.top() + 18, inner.width() - 36, 28);
    const QRect listRect(inner.left() + 18, inner.top() + 18 + barHeight, inner.width() - 36,
                         inner.height() - 200 - barHeight);
    list()->setGeometry(listRect);
    label_->setGeometry(listRect.left(), innerBottom - 180, 200, 15);
    message_->setGeometry(listRect.left(), innerBottom - 165, listRect.width(), 50);
    placePagingRow(local, innerBottom - 90);
    placeButtonRow(local, innerBottom - 42);
}

void PrestoreDataPage::deleteCheckedNumbers() {
    PrestoreDataOp* op = PrestoreDataOp::getSingletonPtr();
    pager().forEachCheckedRow(
        [&](int id) {
            if (op != nullptr)
                callDatabase("deleting a pre-stored number", [&] { op->deletePrestoreData(id); });
        },
        true);
    pager().showCurrentPage();
}

bool PrestoreDataPage::takeMessage(std::string& text) {
    // Sent as typed: blanks and line breaks count as text.
    text = message_->toPlainText().toStdString();
    if (!text.empty())
        return true;
    MessageBox::information(this, QStringLiteral("请输入短信内容！"));
    return false;
}

void PrestoreDataPage::sendToCheckedNumbers() {
    std::string text;
    if (!takeMessage(text))
        return;
    std::vector<int> ids;
    pager().forEachCheckedRow([&](int id) { ids.push_back(id); }, true);
    if (ids.empty())
        return;
    dispatch(ids, text);
}

void PrestoreDataPage::sendToAllNumbers() {
    std::string text;
    if (!takeMessage(text))
        return;
    dispatch({}, text);
}

void PrestoreDataPage::dispatch(const std::vector<int>& ids, const std::string& text) {
    int result = 0;
    if (PrestoreDataOp* op = PrestoreDataOp::getSingletonPtr())
        callDatabase("dispatching pre-stored numbers",
                     [&] { result = op->sendPrestoreData(ids, text); });
    pager().showCurrentPage();
    // Nothing was queued when the dispatch failed, and the numbers are still
    // listed: saying "sent" would send the operator away believing otherwise.
    MessageBox::information(this, result == 1 ? QStringLiteral("发送成功！")
                                              : QStringLiteral("发送失败！"));
}
