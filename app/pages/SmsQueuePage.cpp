#include "pages/SmsQueuePage.h"

#include "corekit/Utility.h"
#include "facade/SmsDataInfoOp.h"
#include "pages/FailReasonText.h"
#include "recstore/DeliveryStore.h"
#include "shell/DatabaseCall.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

std::vector<PagerColumn> queueColumns(const SmsQueuePage::Settings& settings) {
    // Times are shown whole, date and time.
    const QString time = QStringLiteral("0000-00-00 00:00:00");
    std::vector<PagerColumn> columns = {
        {QCoreApplication::translate("SmsQueuePage", "发送者"), 100},
        {QCoreApplication::translate("SmsQueuePage", "接收者"), 100},
        {QCoreApplication::translate("SmsQueuePage", "信息内容"), 200},
        {QCoreApplication::translate("SmsQueuePage", "提交时间"), 100, time},
        {QCoreApplication::translate("SmsQueuePage", "发送时间"), 100, time},
        {QCoreApplication::translate("SmsQueuePage", "发送次数"), 100},
        {QCoreApplication::translate("SmsQueuePage", "绑定端口"), 100}};
    if (settings.outcomeColumns)
        columns.push_back({QCoreApplication::translate("SmsQueuePage", "发送端口"), 100});
    if (settings.deliveryColumn)
        columns.push_back({QCoreApplication::translate("SmsQueuePage", "送达状态"), 120});
    else if (settings.outcomeColumns)
        columns.push_back({QCoreApplication::translate("SmsQueuePage", "失败原因"), 200});
    return columns;
}

std::function<PagerRow(const DataMag::SmsInfoData&)>
rowMaker(const SmsQueuePage::Settings& settings) {
    return [settings](const DataMag::SmsInfoData& record) {
        return SmsQueuePage::toRow(record, settings);
    };
}

RecordListPage::Source queueSource(const SmsQueuePage::Settings& settings) {
    RecordListPage::Source source;
    source.pageSize = SmsQueuePage::kPageSize;
    source.filter = SmsDataInfoOp::viewCondition(settings.shownType);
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
        rowMaker(settings));
    return source;
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

RecordListPage::FilterSetup queueFilter(const SmsQueuePage::Settings& settings) {
    RecordListPage::FilterSetup setup;
    // Sent and failed messages are searched by their send time and the port
    // that sent them, the others by the time they were queued and their binding.
    const bool tried =
        settings.shownType == DataMag::SmsSent || settings.shownType == DataMag::SmsFailed;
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
        rowMaker(settings));
    setup.exportRequest.table = "SmsQueueData";
    setup.exportRequest.columns = {{"发送者", "USERID"},     {"接收者", "Mobile"},
                                   {"信息内容", "Message"},  {"提交时间", "ReceiveTime"},
                                   {"发送时间", "SendTime"}, {"发送次数", "SendCount"},
                                   {"绑定端口", "ComPort"}};
    if (settings.outcomeColumns)
        setup.exportRequest.columns.insert(setup.exportRequest.columns.end(),
                                           {{"发送端口", "SentPort"}, {"失败原因", "FailReason"}});
    return setup;
}

} // namespace

SmsQueuePage::SmsQueuePage(bool active, Settings settings)
    : RecordListPage(active, settings.templateId, settings.groupCaption, queueSource(settings),
                     queueColumns(settings),
                     {{IdSelectAll, QCoreApplication::translate("SmsQueuePage", "全选")},
                      {settings.refreshId, QCoreApplication::translate("SmsQueuePage", "刷新数据")},
                      {settings.actionId, settings.actionCaption}}),
      settings_(std::move(settings)) {
    enableRecordFilter(queueFilter(settings_));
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
             QString::number(record.SendCount), bindingText(record.ComPort)}};
}

PagerRow SmsQueuePage::toRow(const DataMag::SmsInfoData& record, const Settings& settings) {
    PagerRow row = toRow(record);
    if (settings.outcomeColumns)
        row.texts.push_back(record.SentPort > 0 ? QStringLiteral("Com%1").arg(record.SentPort)
                                                : QString());
    if (settings.deliveryColumn)
        row.texts.push_back(deliveryText(record.Delivery, record.DeliveryCode));
    else if (settings.outcomeColumns)
        row.texts.push_back(FailReasonText::of(record.FailReason));
    return row;
}

QString SmsQueuePage::bindingText(int port) {
    return port > 0 ? QStringLiteral("Com%1").arg(port)
                    : QCoreApplication::translate("SmsQueuePage", "不限");
}

QString SmsQueuePage::deliveryText(int state, int code) {
    // Worded as the receipt pages word a report.
    switch (state) {
    case DataMag::DeliveryPending:
        return QCoreApplication::translate("SmsQueuePage", "等待回执");
    case DataMag::DeliveryDelivered:
        return QCoreApplication::translate("SmsQueuePage", "已送达");
    case DataMag::DeliveryFailed:
        return QCoreApplication::translate("SmsQueuePage", "失败(码 %1)")
            .arg(QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper());
    case DataMag::DeliveryTrying:
        return QCoreApplication::translate("SmsQueuePage", "正在投递");
    case DataMag::DeliveryExpired:
        return QCoreApplication::translate("SmsQueuePage", "回执超时");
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
