#include "pages/PrestoreDataPage.h"

#include "engine/ComportManager.h"
#include "engine/PortEntry.h"
#include "facade/CampaignOp.h"
#include "facade/PrestoreDataOp.h"
#include "pages/CampaignConfirmDlg.h"
#include "pages/MessageLength.h"
#include "pages/TemplateSendDlg.h"
#include "shell/BackgroundRunner.h"
#include "shell/DatabaseCall.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/CTransparentStatic.h"
#include "skinkit/MessageBox.h"

#include <QBoxLayout>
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
    : RecordListPage(active, kTemplateId, tr("预存号码"), prestoreSource(), {{tr("手机号码"), 300}},
                     {{IdSelectAll, tr("全选")},
                      {IdRefresh, tr("刷新数据")},
                      {IdDelete, tr("删除所选")},
                      {IdSendChecked, tr("发送所选")},
                      {IdSendAll, tr("发送全部")},
                      {IdTemplateSend, tr("模板发送")}}) {
    runner_ = new BackgroundRunner(this);
    label_ = new CTransparentStatic(tr("输入内容："), this);
    label_->setObjectName(QStringLiteral("messageLabel"));
    length_ = new CTransparentStatic(this);
    length_->setObjectName(QStringLiteral("messageLength"));
    message_ = new QPlainTextEdit(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    message_->setTabChangesFocus(true);
    message_->setMinimumHeight(50);
    message_->setMaximumHeight(120);
    connect(message_, &QPlainTextEdit::textChanged, this, &PrestoreDataPage::showLength);

    auto* captionRow = new QWidget(this);
    captionRow->setObjectName(QStringLiteral("messageCaptionRow"));
    auto* row = new QHBoxLayout(captionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_);
    row->addStretch(1);
    row->addWidget(length_);
    insertBelowList(captionRow);
    insertBelowList(message_);
    showLength();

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

void PrestoreDataPage::showLength() {
    const MessageLength length = MessageLength::of(message_->toPlainText());
    length_->setText(tr("%1字，每条号码%2条短信").arg(length.units).arg(length.parts));
}

void PrestoreDataPage::deleteCheckedNumbers() {
    PrestoreDataOp* op = PrestoreDataOp::getSingletonPtr();
    std::vector<int> ids;
    pager().forEachCheckedRow([&](int id) { ids.push_back(id); }, true);
    // A page of deletes commits row by row: the worker does it while the
    // window keeps painting.
    if (op != nullptr && !ids.empty())
        runner_->run(tr("正在删除%1个号码…").arg(ids.size()), "deleting pre-stored numbers", [&] {
            for (int id : ids)
                op->deletePrestoreData(id);
        });
    pager().showCurrentPage();
}

bool PrestoreDataPage::takeMessage(std::string& text) {
    // Sent as typed: blanks and line breaks count as text.
    text = message_->toPlainText().toStdString();
    if (!text.empty())
        return true;
    MessageBox::information(this, tr("请输入短信内容！"));
    return false;
}

void PrestoreDataPage::sendToCheckedNumbers() {
    std::string text;
    if (!takeMessage(text))
        return;
    std::vector<int> ids;
    // The rows stay until the page reloads: the operator may still cancel.
    pager().forEachCheckedRow([&](int id) { ids.push_back(id); }, false);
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

bool PrestoreDataPage::anyPortRunning() {
    const Engine::ComportManager* manager = Engine::ComportManager::getSingletonPtr();
    if (manager == nullptr)
        return false;
    for (const Engine::PortEntry* entry : manager->entries()) {
        if (entry->runFlag.load() != 0)
            return true;
    }
    return false;
}

void PrestoreDataPage::dispatch(const std::vector<int>& ids, const std::string& text) {
    PrestoreDataOp* op = PrestoreDataOp::getSingletonPtr();
    PrestoreDataOp::DispatchPlan plan;
    // Counting and queueing a million numbers takes seconds: both run on the
    // runner's worker while the window keeps painting.
    if (op != nullptr)
        runner_->run(tr("正在统计号码…"), "counting the numbers of a dispatch",
                     [&] { plan = op->planDispatch(ids); });
    if (plan.numbers == 0) {
        MessageBox::information(this, tr("没有可发送的号码！"));
        return;
    }
    const MessageLength length = MessageLength::of(QString::fromStdString(text));
    QString question = tr("发送给%1个号码，每个号码%2条短信（%3字）。")
                           .arg(plan.numbers)
                           .arg(length.parts)
                           .arg(length.units);
    if (plan.duplicates > 0)
        question += tr("\n其中%1个号码重复。").arg(plan.duplicates);
    if (plan.blacklisted > 0)
        question += tr("\n其中%1个号码已退订，不发送。").arg(plan.blacklisted);
    question += tr("\n确定发送吗？");
    const CampaignConfirmDlg::Answer answer = CampaignConfirmDlg::ask(this, question, true);
    if (!answer.accepted)
        return;

    int result = 0;
    int queued = 0;
    // The campaign is stored with its messages in one transaction.
    DataMag::Campaign campaign = CampaignOp::newCampaign(answer.name, text, answer.startAt);
    if (op != nullptr)
        runner_->run(tr("正在加入发送队列（%1个号码）…").arg(plan.numbers),
                     "dispatching pre-stored numbers", [&] {
                         result = op->sendPrestoreData(ids, text, answer.removeDuplicates, &queued,
                                                       &campaign);
                     });
    // Every number was blacklisted: no campaign without messages stays.
    if (result == 1 && queued == 0 && campaign.ID > 0)
        callDatabase("discarding an empty campaign",
                     [&] { CampaignOp::discardIfEmpty(campaign.ID); });
    pager().showCurrentPage();
    emit queueChanged();
    // Nothing was queued when the dispatch failed, and the numbers are still
    // listed: saying "sent" would send the operator away believing otherwise.
    if (result != 1) {
        MessageBox::information(this, tr("发送失败！"));
        return;
    }
    QString done = tr("已加入发送队列 %1 条").arg(queued);
    if (!anyPortRunning()) {
        done += tr("\n没有正在发送的端口，请在端口列表中启动端口。");
        MessageBox::warning(this, done);
        return;
    }
    MessageBox::information(this, done);
}
