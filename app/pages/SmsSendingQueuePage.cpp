#include "pages/SmsSendingQueuePage.h"

#include "corekit/Utility.h"
#include "facade/SmsDataInfoOp.h"
#include "shell/DatabaseCall.h"

#include <QPushButton>

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

RecordListPage::Source sendingSource() {
    RecordListPage::Source source;
    source.pageSize = SmsSendingQueuePage::kPageSize;
    source.filter = SmsDataInfoOp::viewCondition(SmsDataInfoOp::kSendingView);
    source.count = [](const std::string& filter) {
        int count = 0;
        if (SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr())
            callDatabase("counting the messages being sent",
                         [&] { count = op->getSmsDataCount(filter); });
        return count;
    };
    source.page = makePageQuery<DataMag::SmsInfoData>(
        [](const std::string& filter, int page, std::vector<DataMag::SmsInfoData>& rows) {
            int result = 0;
            if (SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr())
                callDatabase("reading the messages being sent",
                             [&] { result = op->getSmsData(filter, page, rows); });
            return result;
        },
        &SmsSendingQueuePage::toRow);
    return source;
}

} // namespace

SmsSendingQueuePage::SmsSendingQueuePage(bool active)
    : RecordListPage(active, kTemplateId, tr("正在发送的短信"), sendingSource(),
                     {{tr("发送端口"), 80},
                      {tr("开始发送"), 150},
                      {tr("接收者"), 110},
                      {tr("信息内容"), 220},
                      {tr("发送者"), 90},
                      {tr("提交时间"), 150}},
                     {{IdRefresh, tr("刷新数据")}}) {
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (isPageCreated() && isVisible())
            refreshData();
    });
    connect(button(IdRefresh), &QPushButton::clicked, this, [this] { pager().showCurrentPage(); });
}

bool SmsSendingQueuePage::activatePage() {
    const bool shown = RecordListPage::activatePage();
    timer_.start();
    return shown;
}

bool SmsSendingQueuePage::deactivatePage() {
    timer_.stop();
    return RecordListPage::deactivatePage();
}

PagerRow SmsSendingQueuePage::toRow(const DataMag::SmsInfoData& record) {
    return {record.ID,
            {QStringLiteral("Com%1").arg(record.ClaimPort),
             text(Common::Utility::ConvertDateToString(record.ClaimTime)), text(record.Mobile),
             text(record.Message), text(record.USERID),
             text(Common::Utility::ConvertDateToString(record.ReceiveTime))}};
}
