#include "pages/SmsQueuePage.h"

#include "corekit/Utility.h"
#include "facade/SmsDataInfoOp.h"
#include "recstore/DeliveryStore.h"
#include "shell/DatabaseCall.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

std::vector<PagerColumn> queueColumns(bool deliveryColumn) {
    std::vector<PagerColumn> columns = {
        {QCoreApplication::translate("SmsQueuePage", "发送者"), 100},
        {QCoreApplication::translate("SmsQueuePage", "接收者"), 100},
        {QCoreApplication::translate("SmsQueuePage", "信息内容"), 200},
        {QCoreApplication::translate("SmsQueuePage", "提交时间"), 100},
        {QCoreApplication::translate("SmsQueuePage", "发送时间"), 100},
        {QCoreApplication::translate("SmsQueuePage", "发送次数"), 100},
        {QCoreApplication::translate("SmsQueuePage", "发送端口"), 100}};
    if (deliveryColumn)
        columns.push_back({QCoreApplication::translate("SmsQueuePage", "送达状态"), 120});
    return columns;
}

PagerRow rowWithDelivery(const DataMag::SmsInfoData& record) {
    PagerRow row = SmsQueuePage::toRow(record);
    row.texts.push_back(SmsQueuePage::deliveryText(record.Delivery, record.DeliveryCode));
    return row;
}

RecordListPage::Source queueSource(int shownType, bool deliveryColumn) {
    RecordListPage::Source source;
    source.pageSize = SmsQueuePage::kPageSize;
    source.filter = SmsDataInfoOp::viewCondition(shownType);
    source.count = [](const std::string& filter) {
        int count = 0;
        if (SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr())
            callDatabase("counting the queue", [&] { count = op->getSmsDataCount(filter); });
        return count;
    };
    source.page = makePageQuery<DataMag::SmsInfoData>(
        [](const std::string& filter, int page, std::vector<DataMag::SmsInfoData>& rows) {
            int result = 0;
            if (SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr())
                callDatabase("reading the queue",
                             [&] { result = op->getSmsData(filter, page, rows); });
            return result;
        },
        deliveryColumn ? &rowWithDelivery : &SmsQueuePage::toRow);
    return source;
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

RecordListPage::FilterSetup queueFilter(int shownType) {
    RecordListPage::FilterSetup setup;
    // Sent and failed messages are searched by their send time, the others by
    // the time they were queued.
    const bool tried = shownType == DataMag::SmsSent || shownType == DataMag::SmsFailed;
    setup.queries.columns = tried ? DataMag::kSentFilterColumns : DataMag::kQueueFilterColumns;
    setup.queries.columns.state = nullptr; // each page lists one state
    setup.queries.count = [](const DataMag::SqlCondition& condition) {
        int count = 0;
        if (SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr())
            callDatabase("counting the queue", [&] { count = op->getSmsDataCount(condition); });
        return count;
    };
    setup.queries.page = makeFilteredPageQuery<DataMag::SmsInfoData>(
        [](const DataMag::SqlCondition& condition, int page,
           std::vector<DataMag::SmsInfoData>& rows) {
            int result = 0;
            if (SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr())
                callDatabase("reading the queue",
                             [&] { result = op->getSmsData(condition, page, rows); });
            return result;
        },
        &SmsQueuePage::toRow);
    setup.exportRequest.table = "SmsQueueData";
    setup.exportRequest.columns = {{"发送者", "USERID"},     {"接收者", "Mobile"},
                                   {"信息内容", "Message"},  {"提交时间", "ReceiveTime"},
                                   {"发送时间", "SendTime"}, {"发送次数", "SendCount"},
                                   {"发送端口", "ComPort"}};
    return setup;
}

} // namespace

SmsQueuePage::SmsQueuePage(bool active, Settings settings)
    : RecordListPage(active, settings.templateId, settings.groupCaption,
                     queueSource(settings.shownType, settings.deliveryColumn),
                     queueColumns(settings.deliveryColumn),
                     {{IdSelectAll, QCoreApplication::translate("SmsQueuePage", "全选")},
                      {settings.refreshId, QCoreApplication::translate("SmsQueuePage", "刷新数据")},
                      {settings.actionId, settings.actionCaption}}),
      settings_(std::move(settings)) {
    enableRecordFilter(queueFilter(settings_.shownType));
    connect(button(IdSelectAll), &QPushButton::clicked, this, [this] { pager().checkAllRows(); });
    connect(button(settings_.refreshId), &QPushButton::clicked, this,
            [this] { pager().showFirstPage(); });
    connect(button(settings_.actionId), &QPushButton::clicked, this,
            [this] { moveCheckedMessages(); });
}

PagerRow SmsQueuePage::toRow(const DataMag::SmsInfoData& record) {
    return {record.ID,
            {text(record.USERID), text(record.Mobile), text(record.Message),
             text(Common::Utility::ConvertDateToString(record.ReceiveTime)),
             text(Common::Utility::ConvertDateToString(record.SendTime)),
             QString::number(record.SendCount), QStringLiteral("Com%1").arg(record.ComPort)}};
}

QString SmsQueuePage::deliveryText(int state, int code) {
    switch (state) {
    case DataMag::DeliveryPending:
        return QStringLiteral("等待回执");
    case DataMag::DeliveryDelivered:
        return QStringLiteral("已送达");
    case DataMag::DeliveryFailed:
        return QStringLiteral("未送达(%1)").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    case DataMag::DeliveryTrying:
        return QStringLiteral("正在投递");
    case DataMag::DeliveryExpired:
        return QStringLiteral("回执超时");
    default:
        return {};
    }
}

void SmsQueuePage::moveCheckedMessages() {
    SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr();
    pager().forEachCheckedRow(
        [&](int id) {
            if (op != nullptr)
                callDatabase("changing a queued message", [&] {
                    op->moveSmsData(id, settings_.shownType, settings_.targetType);
                });
        },
        false);
    pager().showFirstPage();
}
