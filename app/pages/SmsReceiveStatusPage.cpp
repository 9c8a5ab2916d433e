#include "pages/SmsReceiveStatusPage.h"

#include "GlobalEvn.h"
#include "corekit/Utility.h"
#include "facade/ScopedStore.h"
#include "facade/SmsStatusOp.h"
#include "pages/ReceiptText.h"
#include "shell/DatabaseCall.h"

#include <QCoreApplication>

namespace {

RecordListPage::Source statusSource() {
    RecordListPage::Source source;
    source.pageSize = ReceivedRecordPage::kPageSize;
    source.count = [](const std::string&) {
        int count = 0;
        if (SmsStatusOp* op = SmsStatusOp::getSingletonPtr())
            callDatabase("counting status reports", [&] { count = op->getSmsStatusDataCount(); });
        return count;
    };
    source.page = makePageQuery<DataMag::SmsStatus>(
        [](const std::string& filter, int page, std::vector<DataMag::SmsStatus>& rows) {
            int result = 0;
            if (SmsStatusOp* op = SmsStatusOp::getSingletonPtr())
                callDatabase("reading status reports",
                             [&] { result = op->getSmsStatusData(filter, page, rows); });
            return result;
        },
        &SmsReceiveStatusPage::toRow);
    return source;
}

RecordListPage::FilterSetup statusFilter() {
    RecordListPage::FilterSetup setup;
    setup.queries.columns = DataMag::kStatusFilterColumns;
    setup.fields.port = false;
    setup.queries.count = [](const DataMag::SqlCondition& condition) {
        int count = 0;
        if (SmsStatusOp* op = SmsStatusOp::getSingletonPtr())
            callDatabase("counting status reports",
                         [&] { count = op->getSmsStatusDataCount(condition); });
        return count;
    };
    setup.queries.page = makeFilteredPageQuery<DataMag::SmsStatus>(
        [](const DataMag::SqlCondition& condition, int page,
           std::vector<DataMag::SmsStatus>& rows) {
            int result = 0;
            if (SmsStatusOp* op = SmsStatusOp::getSingletonPtr())
                callDatabase("reading status reports",
                             [&] { result = op->getSmsStatusData(condition, page, rows); });
            return result;
        },
        &SmsReceiveStatusPage::toRow);
    setup.exportRequest.table = "SmsStatus";
    setup.exportRequest.columns = {
        {"手机号码", "Mobile"}, {"返回时间", "ReceiveTime"}, {"返回状态", "Status"}};
    return setup;
}

} // namespace

SmsReceiveStatusPage::SmsReceiveStatusPage(bool active)
    : ReceivedRecordPage(
          active, kTemplateId, QCoreApplication::translate("SmsReceiveStatusPage", "短信状态"),
          QCoreApplication::translate("SmsReceiveStatusPage", "全选"), statusSource(),
          {{QCoreApplication::translate("SmsReceiveStatusPage", "手机号码"), 250},
           {QCoreApplication::translate("SmsReceiveStatusPage", "返回时间"), 150},
           {QCoreApplication::translate("SmsReceiveStatusPage", "返回状态"), 100},
           {QCoreApplication::translate("SmsReceiveStatusPage", "所属短信"), 100}}) {
    enableRecordFilter(statusFilter());
}

PagerRow SmsReceiveStatusPage::toRow(const DataMag::SmsStatus& record) {
    return {record.ID,
            {QString::fromStdString(record.Mobile),
             QString::fromStdString(Common::Utility::ConvertDateToString(record.ReceiveTime)),
             ReceiptText::of(record.Status),
             record.QueueID > 0 ? QStringLiteral("#%1").arg(record.QueueID) : QString()}};
}

void SmsReceiveStatusPage::deleteRecord(int id) {
    const GlobalEvn* env = GlobalEvn::getSingletonPtr();
    if (env == nullptr)
        return;
    ScopedStore<DataMag::SmsStatusSerialize> store(env->getDatabasePath(),
                                                   env->getDatabasePassword());
    if (store)
        store->deleteSmsStatusData("ID=" + std::to_string(id));
}
