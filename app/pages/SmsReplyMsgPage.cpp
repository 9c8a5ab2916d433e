#include "pages/SmsReplyMsgPage.h"

#include "GlobalEvn.h"
#include "corekit/Utility.h"
#include "facade/ReplyMessageOp.h"
#include "facade/ScopedStore.h"
#include "shell/DatabaseCall.h"

#include <QCoreApplication>

namespace {

RecordListPage::Source replySource() {
    RecordListPage::Source source;
    source.pageSize = ReceivedRecordPage::kPageSize;
    source.count = [](const std::string&) {
        int count = 0;
        if (ReplyMessageOp* op = ReplyMessageOp::getSingletonPtr())
            callDatabase("counting replies", [&] { count = op->getReplyMessageDataCount(); });
        return count;
    };
    source.page = makePageQuery<DataMag::ReplyMessage>(
        [](const std::string& filter, int page, std::vector<DataMag::ReplyMessage>& rows) {
            int result = 0;
            if (ReplyMessageOp* op = ReplyMessageOp::getSingletonPtr())
                callDatabase("reading replies",
                             [&] { result = op->getReplyMessageData(filter, page, rows); });
            return result;
        },
        &SmsReplyMsgPage::toRow);
    return source;
}

RecordListPage::FilterSetup replyFilter() {
    RecordListPage::FilterSetup setup;
    setup.queries.columns = DataMag::kReplyFilterColumns;
    setup.fields.port = false;
    setup.queries.count = [](const DataMag::SqlCondition& condition) {
        int count = 0;
        if (ReplyMessageOp* op = ReplyMessageOp::getSingletonPtr())
            callDatabase("counting replies",
                         [&] { count = op->getReplyMessageDataCount(condition); });
        return count;
    };
    setup.queries.page = makeFilteredPageQuery<DataMag::ReplyMessage>(
        [](const DataMag::SqlCondition& condition, int page,
           std::vector<DataMag::ReplyMessage>& rows) {
            int result = 0;
            if (ReplyMessageOp* op = ReplyMessageOp::getSingletonPtr())
                callDatabase("reading replies",
                             [&] { result = op->getReplyMessageData(condition, page, rows); });
            return result;
        },
        &SmsReplyMsgPage::toRow);
    setup.exportRequest.table = "ReceiveMsgData";
    setup.exportRequest.columns = {{"接收号码", "Mobile"},
                                   {"回复内容", "Message"},
                                   {"接收时间", "ReceiveTime"},
                                   {"绑定用户", "UserID"},
                                   {"绑定号码", "BandMobile"}};
    return setup;
}

} // namespace

SmsReplyMsgPage::SmsReplyMsgPage(bool active)
    : ReceivedRecordPage(active, kTemplateId,
                         QCoreApplication::translate("SmsReplyMsgPage", "回复记录"),
                         QCoreApplication::translate("SmsReplyMsgPage", "全选"), replySource(),
                         {{QCoreApplication::translate("SmsReplyMsgPage", "回复号码"), 200},
                          {QCoreApplication::translate("SmsReplyMsgPage", "回复内容"), 300},
                          {QCoreApplication::translate("SmsReplyMsgPage", "接收时间"), 100,
                           QStringLiteral("0000-00-00 00:00:00")},
                          {QCoreApplication::translate("SmsReplyMsgPage", "绑定用户"), 100},
                          {QCoreApplication::translate("SmsReplyMsgPage", "绑定号码"), 100}}) {
    enableRecordFilter(replyFilter());
}

PagerRow SmsReplyMsgPage::toRow(const DataMag::ReplyMessage& record) {
    return {record.ID,
            {QString::fromStdString(record.Mobile), QString::fromStdString(record.Message),
             QString::fromStdString(Common::Utility::ConvertDateToString(record.ReceiveTime)),
             QString::fromStdString(record.UserID), QString::fromStdString(record.BandMobile)}};
}

void SmsReplyMsgPage::deleteRecord(int id) {
    const GlobalEvn* env = GlobalEvn::getSingletonPtr();
    if (env == nullptr)
        return;
    ScopedStore<DataMag::ReplyMsgDataSerialize> store(env->getDatabasePath(),
                                                      env->getDatabasePassword());
    if (store)
        store->deleteReplyMessageData("ID=" + std::to_string(id));
}
