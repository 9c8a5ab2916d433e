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

} // namespace

SmsReplyMsgPage::SmsReplyMsgPage(bool active)
    : ReceivedRecordPage(active, kTemplateId,
                         QCoreApplication::translate("SmsReplyMsgPage", "回复记录"),
                         QCoreApplication::translate("SmsReplyMsgPage", "全选"), replySource(),
                         {{QCoreApplication::translate("SmsReplyMsgPage", "回复号码"), 200},
                          {QCoreApplication::translate("SmsReplyMsgPage", "回复内容"), 300},
                          {QCoreApplication::translate("SmsReplyMsgPage", "接收时间"), 100},
                          {QCoreApplication::translate("SmsReplyMsgPage", "绑定用户"), 100},
                          {QCoreApplication::translate("SmsReplyMsgPage", "绑定号码"), 100}}) {}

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
