#include "pages/SmsQueuePage.h"

#include "corekit/Utility.h"
#include "facade/SmsDataInfoOp.h"
#include "shell/DatabaseCall.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

std::vector<PagerColumn> queueColumns() {
    return {{QCoreApplication::translate("SmsQueuePage", "发送者"), 100},
            {QCoreApplication::translate("SmsQueuePage", "接收者"), 100},
            {QCoreApplication::translate("SmsQueuePage", "信息内容"), 200},
            {QCoreApplication::translate("SmsQueuePage", "提交时间"), 100},
            {QCoreApplication::translate("SmsQueuePage", "发送时间"), 100},
            {QCoreApplication::translate("SmsQueuePage", "发送次数"), 100},
            {QCoreApplication::translate("SmsQueuePage", "发送端口"), 100}};
}

RecordListPage::Source queueSource(int shownType) {
    RecordListPage::Source source;
    source.pageSize = SmsQueuePage::kPageSize;
    source.filter = "DataType=" + std::to_string(shownType);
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
        &SmsQueuePage::toRow);
    return source;
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

SmsQueuePage::SmsQueuePage(bool active, Settings settings)
    : RecordListPage(active, settings.templateId, settings.groupCaption,
                     queueSource(settings.shownType), queueColumns(),
                     {{IdSelectAll, QCoreApplication::translate("SmsQueuePage", "全选")},
                      {settings.refreshId, QCoreApplication::translate("SmsQueuePage", "刷新数据")},
                      {settings.actionId, settings.actionCaption}}),
      settings_(std::move(settings)) {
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

void SmsQueuePage::moveCheckedMessages() {
    SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr();
    pager().forEachCheckedRow(
        [&](int id) {
            if (op != nullptr)
                callDatabase("changing a queued message",
                             [&] { op->updateSmsDataStatus(id, settings_.targetType, false); });
        },
        false);
    pager().showFirstPage();
}
