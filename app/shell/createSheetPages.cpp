#include "pages/BlacklistPage.h"
#include "pages/CampaignPage.h"
#include "pages/PrestoreDataPage.h"
#include "pages/SmsFailSendQueuePage.h"
#include "pages/SmsReceiveReplyDataLivingPage.h"
#include "pages/SmsReceiveStatusLivingPage.h"
#include "pages/SmsReceiveStatusPage.h"
#include "pages/SmsReplyMsgPage.h"
#include "pages/SmsSendDataLivingPage.h"
#include "pages/SmsSendQueuePage.h"
#include "pages/SmsSendedQueuePage.h"
#include "pages/SmsSendingQueuePage.h"
#include "pages/SmsStopQueuePage.h"
#include "pages/StatisticsPage.h"
#include "ports/ComportManangerPage.h"
#include "shell/ADMainWebsitePage.h"
#include "shell/BlankSheetPage.h"
#include "shell/SheetPage.h"
#include "shell/SheetPageManager.h"
#include "shell/SheetPageTable.h"

#include <QCoreApplication>

namespace {

template <typename Page, typename... Args> std::unique_ptr<SheetPage> make(Args... args) {
    return std::make_unique<Page>(args...);
}

} // namespace

// Page id -> navigation text and page, in the order of the navigation tree.
// Page 0 is the one page constructed active, so it is shown at start.
const SheetPageTable& sheetPageTable() {
    static const SheetPageTable table{
        {0, QCoreApplication::translate("createSheetPages", "发送端口"),
         [] { return make<ComportManangerPage>(true); }},
        {1, QCoreApplication::translate("createSheetPages", "预存队列"),
         [] { return make<PrestoreDataPage>(false); }},
        {2, QCoreApplication::translate("createSheetPages", "发送队列"),
         [] { return make<SmsSendQueuePage>(false); }},
        {13, QCoreApplication::translate("createSheetPages", "发送中"),
         [] { return make<SmsSendingQueuePage>(false); }},
        {3, QCoreApplication::translate("createSheetPages", "成功队列"),
         [] { return make<SmsSendedQueuePage>(false); }},
        {4, QCoreApplication::translate("createSheetPages", "失败队列"),
         [] { return make<SmsFailSendQueuePage>(false); }},
        {5, QCoreApplication::translate("createSheetPages", "停发队列"),
         [] { return make<SmsStopQueuePage>(false); }},
        {6, QCoreApplication::translate("createSheetPages", "状态回执"),
         [] { return make<SmsReceiveStatusPage>(false); }},
        {7, QCoreApplication::translate("createSheetPages", "回复短信"),
         [] { return make<SmsReplyMsgPage>(false); }},
        {8, QCoreApplication::translate("createSheetPages", "发送实况"),
         [] { return make<SmsSendDataLivingPage>(false); }},
        {9, QCoreApplication::translate("createSheetPages", "回执实况"),
         [] { return make<SmsReceiveStatusLivingPage>(false); }},
        {10, QCoreApplication::translate("createSheetPages", "回复实况"),
         [] { return make<SmsReceiveReplyDataLivingPage>(false); }},
        {11, QCoreApplication::translate("createSheetPages", "关于Ostrel"),
         [] { return make<ADMainWebsitePage>(); }},
        {12, QCoreApplication::translate("createSheetPages", "统计报表"),
         [] { return make<StatisticsPage>(false); }},
        {14, QCoreApplication::translate("createSheetPages", "群发任务"),
         [] { return make<CampaignPage>(false); }},
        {15, QCoreApplication::translate("createSheetPages", "黑名单"),
         [] { return make<BlacklistPage>(false); }},
    };
    return table;
}

std::unique_ptr<SheetPageManager> createSheetPages(QWidget* rightView,
                                                   const SheetPageTable& table) {
    auto manager = std::make_unique<SheetPageManager>(rightView);
    for (const SheetPageSlot& slot : table) {
        if (slot.make)
            manager->addPage(slot.make(), slot.id);
    }
    manager->createPages();
    return manager;
}
