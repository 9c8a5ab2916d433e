#include "PagesTestSupport.h"
#include "pages/FailReasonText.h"
#include "pages/PrestoreDataPage.h"
#include "pages/ReceiptText.h"
#include "pages/SmsFailSendQueuePage.h"
#include "pages/SmsReceiveStatusPage.h"
#include "pages/SmsReplyMsgPage.h"
#include "pages/SmsSendQueuePage.h"
#include "pages/SmsSendedQueuePage.h"
#include "pages/SmsStopQueuePage.h"
#include "recstore/CampaignStore.h"
#include "recstore/DeliveryStore.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/CTransparentStatic.h"
#include "skinkit/MessageBox.h"

#include <QComboBox>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

using namespace PagesTest;

namespace {

// A page with its window created under a host, so its first page is loaded.
template <typename Page> struct ShownPage {
    // createPage loads the first rows, so a test that wants them listed without a refresh has to
    // store them before it builds a ShownPage.
    ShownPage() : page(std::make_unique<Page>(false)) {
        page->createPage(&host);
        page->setGeometry(0, 0, 900, 640);
        page->resizePage(QRect(0, 0, 900, 640));
    }
    Page* operator->() const { return page.get(); }
    void click(int id) const { page->button(id)->click(); }
    int rows() const { return page->list()->rowCount(); }

    // Declared before page so that it is destroyed after it. In the other order the host, as Qt
    // parent, would delete its child widgets while the unique_ptr still owned one of them.
    QWidget host;
    std::unique_ptr<Page> page;
};

// Reads column 0 from the top row down, so the result keeps the list order. Every row must have an
// item in that column, as the pointer is used unchecked.
std::vector<std::string> listedNumbers(QTableWidget* list) {
    std::vector<std::string> out;
    for (int r = 0; r < list->rowCount(); ++r)
        out.push_back(list->item(r, 0)->text().toStdString());
    return out;
}

} // namespace

class ListPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;

    // Asks for the singleton on each call, so no test keeps a reference across a change of db.
    PrestoreDataOp& prestore() { return PrestoreDataOp::getSingleton(); }

private slots:
    // QtTest runs this before every test function. queueActionsMoveOnlyTheCheckedMessages also
    // calls it directly to start each of its cases afresh.
    void init() {
        db = std::make_unique<TestDatabase>("ostrel-pages");
        MessageBox::setAutoAnswer(true);
        // Drops texts left by an earlier test, as many checks compare the whole list of shown
        // texts.
        MessageBox::takeShownTexts();
    }
    void cleanup() { db.reset(); }

    void emptyTablesGiveEmptyListsAndNoPages() {
        // Factories instead of finished pages: each pass makes its page after its own host, so the
        // page is also destroyed first.
        const std::vector<std::function<std::unique_ptr<RecordListPage>()>> pages{
            [] { return std::make_unique<PrestoreDataPage>(); },
            [] { return std::make_unique<SmsSendQueuePage>(); },
            [] { return std::make_unique<SmsSendedQueuePage>(); },
            [] { return std::make_unique<SmsFailSendQueuePage>(); },
            [] { return std::make_unique<SmsStopQueuePage>(); },
            [] { return std::make_unique<SmsReceiveStatusPage>(); },
            [] { return std::make_unique<SmsReplyMsgPage>(); }};
        for (const auto& make : pages) {
            QWidget host;
            auto page = make();
            QVERIFY(page->createPage(&host) == page.get());
            QCOMPARE(page->list()->rowCount(), 0);
            QCOMPARE(page->selector()->count(), 0);
            // With no pages at all, neither button may move the index: it stays 0 instead of going
            // to -1 or 1.
            page->button(RecordListPage::IdPrevious)->click();
            page->button(RecordListPage::IdNext)->click();
            QCOMPARE(page->pager().currentPage(), 0);
            QCOMPARE(page->list()->rowCount(), 0);
            QCOMPARE(page->selector()->count(), 0);
        }
    }

    void refreshStaysOnTheCurrentPage() {
        // 190 rows at 188 a page make a full page 0 and 2 rows on page 1.
        prestore().addPrestoreDatas(numbers(190));
        ShownPage<PrestoreDataPage> page;
        page.click(RecordListPage::IdNext);
        QCOMPARE(page->pager().currentPage(), 1);
        QCOMPARE(page.rows(), 2);

        // The second argument is the index to start from, so these 188 numbers follow the first
        // 190. The total of 378 splits into 188, 188 and 2, which makes page 1 a full one.
        prestore().addPrestoreDatas(numbers(188, 190));
        page.click(PrestoreDataPage::IdRefresh);
        QCOMPARE(page->pager().currentPage(), 1);
        QCOMPARE(page.rows(), 188); // page 1 of the longer list, read again
        QCOMPARE(page->selector()->currentIndex(), 1);
    }

    void onePageSizeIsOnePageAndOneMoreRowMakesTwo() {
        // Exactly 188 rows, the boundary case: a page count that rounded wrongly would show an
        // empty second page here.
        prestore().addPrestoreDatas(numbers(PrestoreDataPage::kPageSize));
        ShownPage<PrestoreDataPage> page;
        QCOMPARE(selectorLabels(page->selector()), QStringList{"第1页/共1页"});
        QCOMPARE(page->totalsText(), QString("第1页/共1页，共188条"));
        QCOMPARE(page.rows(), 188);

        // The 189th row, with index 188, is the one that opens a second page.
        prestore().addPrestoreDatas(numbers(1, 188));
        page.click(PrestoreDataPage::IdRefresh);
        QCOMPARE(selectorLabels(page->selector()), (QStringList{"第1页/共2页", "第2页/共2页"}));
        QCOMPARE(page->selector()->currentIndex(), 0);
        // Newest first: the new number heads page 0, the oldest is alone on page 1.
        QCOMPARE(page->list()->item(0, 0)->text(), QString::fromStdString(numberAt(188)));

        page.click(RecordListPage::IdNext);
        QCOMPARE(page->pager().currentPage(), 1);
        QCOMPARE(listedNumbers(page->list()), std::vector<std::string>{numberAt(0)});
        page.click(RecordListPage::IdNext); // already on the last page
        QCOMPARE(page->pager().currentPage(), 1);
        QCOMPARE(page.rows(), 1);

        page.click(RecordListPage::IdPrevious);
        QCOMPARE(page->pager().currentPage(), 0);
        QCOMPARE(page.rows(), 188);
        page.click(RecordListPage::IdPrevious); // already on the first page
        QCOMPARE(page->selector()->currentIndex(), 0);
        QCOMPARE(page.rows(), 188);

        // QComboBox sends activated for a choice made by the user, not for setCurrentIndex, so the
        // test emits it by hand to have the page react.
        page->selector()->setCurrentIndex(1);
        emit page->selector()->activated(1);
        QCOMPARE(page->pager().currentPage(), 1);
        QCOMPARE(page.rows(), 1);
        QCOMPARE(page->totalsText(), QString("第2页/共2页，共189条"));

        // A typed page number counts from 1; one past the last is refused.
        page->pageNumberBox()->setValue(1);
        // setValue does not send editingFinished either. The value 1 stands for page index 0.
        emit page->pageNumberBox()->editingFinished();
        QCOMPARE(page->pager().currentPage(), 0);
        QCOMPARE(page.rows(), 188);
        // The limit of the box follows the page count, so with two pages 3 cannot be entered.
        QCOMPARE(page->pageNumberBox()->maximum(), 2);
    }

    // Deleting both rows of page 1 leaves 188 rows and a single page. Index 1 then no longer
    // exists, and the page has to fall back to index 0 instead of showing an empty list.
    void deletingTheWholeLastPageShowsTheNewLastPage() {
        prestore().addPrestoreDatas(numbers(190));
        ShownPage<PrestoreDataPage> page;
        page.click(RecordListPage::IdNext);
        QCOMPARE(page.rows(), 2);
        checkRow(page->list(), 0);
        checkRow(page->list(), 1);
        page.click(PrestoreDataPage::IdDelete);
        QCOMPARE(prestore().getPrestoreDataCount(), 188);
        QCOMPARE(page->pager().currentPage(), 0);
        QCOMPARE(selectorLabels(page->selector()), QStringList{"第1页/共1页"});
        QCOMPARE(page->selector()->currentIndex(), 0);
        QCOMPARE(page.rows(), 188);
        // Deleting checked rows neither asks nor reports, so no text may have been recorded.
        QVERIFY(MessageBox::takeShownTexts().isEmpty());
    }

    // Page 0 shows numberAt(189) down to numberAt(2). Deleting all of it leaves the two oldest
    // numbers, which move up from page 1 into the list.
    void selectAllActsOnTheShownPageOnly() {
        prestore().addPrestoreDatas(numbers(190));
        ShownPage<PrestoreDataPage> page;
        page.click(PrestoreDataPage::IdSelectAll);
        page.click(PrestoreDataPage::IdDelete);
        QCOMPARE(prestore().getPrestoreDataCount(), 2);
        QCOMPARE(listedNumbers(page->list()), (std::vector<std::string>{numberAt(1), numberAt(0)}));
    }

    void sendCheckedNeedsATextAndACheckedRow() {
        prestore().addPrestoreDatas(numbers(5));
        ShownPage<PrestoreDataPage> page;
        checkRow(page->list(), 0);
        checkRow(page->list(), 1);
        // The text is still empty while two rows are checked, so the missing text is what stops
        // this dispatch.
        page.click(PrestoreDataPage::IdSendChecked);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"请输入短信内容！"});
        QCOMPARE(page.rows(), 5);
        // A refusal must leave the check marks in place, so that the operator can type the text
        // and click again.
        QCOMPARE(page->list()->item(1, 0)->checkState(), Qt::Checked);
        QVERIFY(queued(-1).empty());
        page.click(PrestoreDataPage::IdSendAll);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"请输入短信内容！"});
        QCOMPARE(prestore().getPrestoreDataCount(), 5);

        page->messageBox()->setPlainText("hi");
        // Now the reverse case: there is a text but no checked row. The click then does nothing
        // and shows no box, unlike the missing text above.
        page->list()->item(0, 0)->setCheckState(Qt::Unchecked);
        page->list()->item(1, 0)->setCheckState(Qt::Unchecked);
        page.click(PrestoreDataPage::IdSendChecked);
        QVERIFY(MessageBox::takeShownTexts().isEmpty());
        QVERIFY(queued(-1).empty());
        QCOMPARE(page.rows(), 5);
    }

    void sendCheckedQueuesThoseNumbersAndRemovesThem() {
        prestore().addPrestoreDatas(numbers(10));
        ShownPage<PrestoreDataPage> page;
        // Spaces at both ends and a line break are part of the text and must reach the queue
        // unchanged. They count as characters too: 1 + 2 + 1 + 2 + 1 gives the 7 in the question.
        page->messageBox()->setPlainText(" 会议\n改期 ");
        std::vector<std::string> chosen;
        // Rows that are not adjacent, picked from a list of ten: they hold numberAt(9),
        // numberAt(5) and numberAt(2).
        for (int r : {0, 4, 7}) {
            checkRow(page->list(), r);
            chosen.push_back(page->list()->item(r, 0)->text().toStdString());
        }
        page.click(PrestoreDataPage::IdSendChecked);
        const QStringList shown = MessageBox::takeShownTexts();
        // One text is the question before the dispatch, the other its outcome.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].startsWith("发送给3个号码，每个号码1条短信（7字）。"),
                 qPrintable(shown[0]));
        // No port runs in this test: the result says so instead of "sent".
        QVERIFY2(shown[1].startsWith("已加入发送队列 3 条\n没有正在发送的端口"),
                 qPrintable(shown[1]));

        const auto messages = queued(DataMag::SmsWaiting);
        QCOMPARE(messages.size(), std::size_t{3});
        std::vector<std::string> receivers;
        for (const auto& m : messages) {
            receivers.insert(receivers.begin(), m.Mobile);
            QCOMPARE(m.USERID, GlobalEvn::getSingleton().getUserId());
            QCOMPARE(m.ComPort, 0);
            // Queuing is not an attempt to send, so the count starts at 0.
            QCOMPARE(m.SendCount, 0);
            QCOMPARE(m.Message, std::string(" 会议\n改期 "));
        }
        // Both sides are sorted because the test is about which numbers were queued, not about
        // their order.
        std::sort(receivers.begin(), receivers.end());
        std::sort(chosen.begin(), chosen.end());
        QCOMPARE(receivers, chosen);
        QCOMPARE(prestore().getPrestoreDataCount(), 7);
        QCOMPARE(page.rows(), 7);
        // Together with the count of 7 this shows that the queued numbers, and no others, left the
        // list.
        for (const auto& n : listedNumbers(page->list()))
            QVERIFY(std::find(chosen.begin(), chosen.end(), n) == chosen.end());
        // The text stays for the next dispatch.
        QCOMPARE(page->messageBox()->toPlainText(), QString(" 会议\n改期 "));
    }

    void sendAllQueuesEveryNumberAndEmptiesTheTable() {
        ShownPage<PrestoreDataPage> page;
        // Set before the first click, as the missing text would otherwise be refused before the
        // empty table is noticed.
        page->messageBox()->setPlainText("通知");
        page.click(PrestoreDataPage::IdSendAll); // nothing stored yet
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"没有可发送的号码！"});
        QVERIFY(queued(-1).empty());

        prestore().addPrestoreDatas(numbers(500));
        page.click(PrestoreDataPage::IdRefresh);
        // 500 rows make pages of 188, 188 and 124.
        QCOMPARE(page->selector()->count(), 3);
        page.click(PrestoreDataPage::IdSendAll);
        // The question is recorded first, so the outcome is the last text.
        QVERIFY(MessageBox::takeShownTexts().last().startsWith("已加入发送队列 500 条"));
        QCOMPARE(queued(DataMag::SmsWaiting).size(), std::size_t{500});
        QCOMPARE(prestore().getPrestoreDataCount(), 0);
        QCOMPARE(page.rows(), 0);
        QCOMPARE(page->selector()->count(), 0);
    }

    void failedDispatchIsNotReportedAsSent() {
        prestore().addPrestoreDatas(numbers(3));
        ShownPage<PrestoreDataPage> page;
        // Without its table the queue cannot take the messages, which forces the failure. The
        // numbers must then stay stored and listed, for checked rows as well as for send-all, or
        // they would be lost without having been queued.
        execSql(db->path(), "DROP TABLE SmsQueueData");
        page->messageBox()->setPlainText("text");
        checkRow(page->list(), 0);
        page.click(PrestoreDataPage::IdSendChecked);
        QCOMPARE(MessageBox::takeShownTexts().last(), QString("发送失败！"));
        QCOMPARE(prestore().getPrestoreDataCount(), 3);
        QCOMPARE(page.rows(), 3);
        page.click(PrestoreDataPage::IdSendAll);
        QCOMPARE(MessageBox::takeShownTexts().last(), QString("发送失败！"));
        QCOMPARE(prestore().getPrestoreDataCount(), 3);
        // A store of its own, opened on the same database file, so the check reads what was
        // written and not what the page remembers. initialize returns 1 here for success.
        DataMag::CampaignStore campaigns;
        QCOMPARE(campaigns.initialize(db->path(), ""), 1);
        QVERIFY2(campaigns.campaigns().empty(), "a failed dispatch leaves no campaign");
    }

    // The question names the repeats and has a tick box for removing them. The three cases cover a
    // cancelled dispatch, one with the box ticked and one with it cleared.
    void confirmationCountsDuplicatesAndRemovesThemUnlessUnticked() {
        struct Case {
            const char* name;
            MessageBox::Button answer;
            bool removeDuplicates;
            std::size_t queuedAfter;
        };
        const Case cases[] = {{"cancelled", QMessageBox::Cancel, true, 0},
                              {"duplicates removed", QMessageBox::Ok, true, 3},
                              {"duplicates kept", QMessageBox::Ok, false, 5}};
        for (const Case& c : cases) {
            // Reset first, so that the old database is gone before one of the same name is set up.
            // A plain assignment would construct the new one while the old one still existed. The
            // page of the previous pass has already been destroyed by then.
            db.reset();
            db = std::make_unique<TestDatabase>("ostrel-pages");
            // Five rows, three numbers: two repeat an earlier one.
            prestore().addPrestoreDatas(
                {numberAt(1), numberAt(2), numberAt(1), numberAt(3), numberAt(1)});
            ShownPage<PrestoreDataPage> page;
            // Latin text goes out 7-bit: 160 characters in one message.
            page->messageBox()->setPlainText(QString(160, QLatin1Char('a')));
            QCOMPARE(page->lengthLabel()->text(), QString("160字，每条号码1条短信"));
            // 71 characters: two parts of 67.
            page->messageBox()->setPlainText(QString(71, QChar(0x4F60)));
            QCOMPARE(page->lengthLabel()->text(), QString("71字，每条号码2条短信"));
            // Both settings are for the next box, here the question that the click brings up.
            MessageBox::setNextAnswer(c.answer);
            MessageBox::setNextCheckState(c.removeDuplicates);
            page.click(PrestoreDataPage::IdSendAll);
            const QStringList shown = MessageBox::takeShownTexts();
            // Five rows with three different numbers give 5 - 3 = 2 repeats. The question reads
            // the same in all three cases, because it comes before the answer.
            QVERIFY2(shown.value(0).startsWith(
                         "发送给5个号码，每个号码2条短信（71字）。\n其中2个号码重复。"),
                     c.name);
            QCOMPARE(queued(-1).size(), c.queuedAfter);
            // After Ok the table is empty even when only 3 of the 5 rows were queued: dropped
            // repeats are removed as well and do not stay behind for another dispatch.
            QCOMPARE(prestore().getPrestoreDataCount(), c.answer == QMessageBox::Ok ? 0 : 5);
        }
    }

    void queuePagesShowTheColumnsOfAMessage() {
        const int id = queueMessages(1, "测试内容").front();
        // The last argument counts this as an attempt, which is where the send count of 1 further
        // down comes from.
        SmsDataInfoOp::getSingleton().updateSmsDataStatus(id, DataMag::SmsSent, true);
        ShownPage<SmsSendedQueuePage> page;
        QCOMPARE(columnCaptions(page->list()),
                 (QStringList{"发送者", "接收者", "信息内容", "提交时间", "发送时间", "发送次数",
                              "绑定端口", "发送端口", "送达状态"}));
        QCOMPARE(page.rows(), 1);
        const QStringList texts = rowTexts(page->list(), 0);
        QCOMPARE(texts[0], QString("Admin"));
        QCOMPARE(texts[1], QString::fromStdString(numberAt(0)));
        QCOMPARE(texts[2], QString("测试内容"));
        // These times come from the clock, so the test asks only that they can be parsed as dates.
        QVERIFY(Common::DateTime::fromString(texts[3].toStdString()).has_value());
        QVERIFY(Common::DateTime::fromString(texts[4].toStdString()).has_value());
        QCOMPARE(texts[5], QString("1"));
        QCOMPARE(texts[6], QString("不限")); // any port may send it
        QCOMPARE(texts[7], QString());       // no port has tried it
        QCOMPARE(texts[8], QString());       // no delivery state before the modem took it
        QCOMPARE(rowId(page->list(), 0), id);
        QCOMPARE(SmsQueuePage::deliveryText(DataMag::DeliveryPending, 0), QString("等待回执"));
        QCOMPARE(SmsQueuePage::deliveryText(DataMag::DeliveryDelivered, 0), QString("已送达"));
        // The code is shown in hexadecimal: 0x45 appears as 45, not as 69.
        QCOMPARE(SmsQueuePage::deliveryText(DataMag::DeliveryFailed, 0x45), QString("失败(码 45)"));
        QCOMPARE(page->list()->columnWidth(2), 200);
    }

    // Each queue page moves the checked messages of its type to the target
    // type and leaves SendCount alone; an action with nothing checked
    // changes nothing.
    void queueActionsMoveOnlyTheCheckedMessages() {
        // shown is the type a page lists, target the type its action gives to the checked
        // messages. The button ids differ between pages, so every case names its own, and the
        // caption confirms that it is the intended button.
        struct Case {
            std::function<std::unique_ptr<SmsQueuePage>()> make;
            int shown;
            int target;
            int actionId;
            QString caption;
        };
        const std::vector<Case> cases{
            {[] { return std::make_unique<SmsSendQueuePage>(); }, DataMag::SmsWaiting,
             DataMag::SmsStopped, 1005, "停止选中"},
            {[] { return std::make_unique<SmsSendedQueuePage>(); }, DataMag::SmsSent,
             DataMag::SmsWaiting, 1005, "重发所选"},
            {[] { return std::make_unique<SmsFailSendQueuePage>(); }, DataMag::SmsFailed,
             DataMag::SmsWaiting, 1014, "重新发送"},
            {[] { return std::make_unique<SmsStopQueuePage>(); }, DataMag::SmsStopped,
             DataMag::SmsWaiting, 1014, "重发所选"},
        };
        for (const Case& c : cases) {
            // Each case needs an empty queue. The first one leaves a message waiting, and the
            // second, which moves two messages to waiting, would otherwise find three. cleanup
            // runs first so that the old database is gone before init makes the next.
            cleanup();
            init();
            const std::vector<int> ids = queueMessages(3);
            for (int id : ids) {
                // Two attempts give SendCount 2; then the page's own type.
                SmsDataInfoOp::getSingleton().updateSmsDataStatus(id, DataMag::SmsFailed, true);
                SmsDataInfoOp::getSingleton().updateSmsDataStatus(id, DataMag::SmsFailed, true);
                // With false the type changes but the count does not, so SendCount is still 2 when
                // the page's action is tried.
                SmsDataInfoOp::getSingleton().updateSmsDataStatus(id, c.shown, false);
            }
            QWidget host;
            auto page = c.make();
            page->createPage(&host);
            QCOMPARE(page->button(c.actionId)->text(), c.caption);
            QCOMPARE(page->list()->rowCount(), 3);

            page->button(c.actionId)->click(); // nothing checked
            QCOMPARE(queued(c.shown).size(), std::size_t{3});

            checkRow(page->list(), 0);
            checkRow(page->list(), 2);
            // Remembered by id, since the row moves from index 1 to index 0 once its neighbours
            // are gone.
            const int kept = rowId(page->list(), 1);
            page->button(c.actionId)->click();
            const auto moved = queued(c.target);
            QCOMPARE(moved.size(), std::size_t{2});
            for (const auto& m : moved) {
                QVERIFY(m.ID != kept);
                // A move between queues is no attempt to send; the 2 from the setup must survive
                // it.
                QCOMPARE(m.SendCount, 2);
            }
            QCOMPARE(page->list()->rowCount(), 1);
            QCOMPARE(rowId(page->list(), 0), kept);
        }
    }

    void failureReasonsReadAsWords() {
        const std::pair<const char*, const char*> cases[] = {
            {"+CMS ERROR: 38", "网络故障(码 38)"},
            {"+CMS ERROR: 128", "不支持远程信息互通(码 128)"},
            {"+CMS ERROR: 196", "目标号码被禁止(码 196)"},
            {"+CMS ERROR: 500", "未知错误(码 500)"},
            {"+cms error:330", "短信中心号码未知(码 330)"},
            {"+CMS ERROR: 777", "模块错误(码 777)"},
            {"interrupted", "中断"},
            {"号码无效", "号码无效"},
            {"ERROR", "模块拒绝发送"},
            {"no prompt for part 2", "模块无响应(第2条)"},
            {"not encodable", "内容无法编码"},
            {"", ""},
            {"something else", "something else"}};
        for (const auto& [reason, words] : cases)
            QCOMPARE(FailReasonText::of(reason), QString(words));
    }

    // Numeric statuses are hexadecimal, and a lower-case 6f is shown as 6F. 00 and 02 both read as
    // delivered, 30 as not yet delivered, and 44 and 6f as failed. A word without a translation,
    // such as UNDELIV, is shown as it came.
    void receiptStatusesReadAsWords() {
        const std::pair<const char*, const char*> cases[] = {
            {"00", "已送达"},       {"DELIVRD", "已送达"},
            {"02", "已送达"},       {"30", "尚未送达(码 30)"},
            {"44", "失败(码 44)"},  {"6f", "失败(码 6F)"},
            {"UNDELIV", "UNDELIV"}, {"", ""}};
        for (const auto& [status, words] : cases)
            QCOMPARE(ReceiptText::of(status), QString(words));
    }

    void receiptAndReplyDeletesRemoveExactlyTheCheckedRows() {
        // Stored before the pages are built, as the pages read their rows on creation.
        addStatusReports(5);
        addReplies(5);
        ShownPage<SmsReceiveStatusPage> statuses;
        ShownPage<SmsReplyMsgPage> replies;
        QCOMPARE(columnCaptions(statuses->list()),
                 (QStringList{"手机号码", "返回时间", "返回状态", "所属短信"}));
        QCOMPARE(rowTexts(statuses->list(), 0), (QStringList{QString::fromStdString(numberAt(4)),
                                                             "2024-05-06 07:08:09", "已送达", ""}));
        QCOMPARE(columnCaptions(replies->list()),
                 (QStringList{"回复号码", "回复内容", "接收时间", "绑定用户", "绑定号码"}));
        QCOMPARE(rowTexts(replies->list(), 0),
                 (QStringList{QString::fromStdString(numberAt(4)), "回复4", "2024-05-06 07:08:09",
                              "user", "13900000000"}));
        // The same action reads the same on every page.
        QCOMPARE(statuses->button(ReceivedRecordPage::IdSelectAll)->text(), QString("全选"));
        QCOMPARE(replies->button(ReceivedRecordPage::IdSelectAll)->text(), QString("全选"));

        // The casts give both pages the common base type that the list needs, so one loop can test
        // the two.
        for (RecordListPage* page : {static_cast<RecordListPage*>(statuses.page.get()),
                                     static_cast<RecordListPage*>(replies.page.get())}) {
            page->button(ReceivedRecordPage::IdDelete)->click(); // nothing checked
            QCOMPARE(page->list()->rowCount(), 5);
            checkRow(page->list(), 1);
            checkRow(page->list(), 3);
            // The ids of rows 0, 2 and 4, read before the delete. Comparing ids and not just the
            // row count would reveal a delete that hit a neighbouring row, for example because the
            // positions had shifted.
            const std::vector<int> keep{rowId(page->list(), 0), rowId(page->list(), 2),
                                        rowId(page->list(), 4)};
            page->button(ReceivedRecordPage::IdDelete)->click();
            QCOMPARE(page->list()->rowCount(), 3);
            for (int r = 0; r < 3; ++r)
                QCOMPARE(rowId(page->list(), r), keep[static_cast<std::size_t>(r)]);
        }
        QCOMPARE(SmsStatusOp::getSingleton().getSmsStatusDataCount(), 3);
        QCOMPARE(ReplyMessageOp::getSingleton().getReplyMessageDataCount(), 3);
    }

    void choosingAReplyPageLoadsIt() {
        // Replies come 100 to a page, so 250 of them fill two pages and half of a third.
        addReplies(250);
        ShownPage<SmsReplyMsgPage> page;
        QCOMPARE(selectorLabels(page->selector()),
                 (QStringList{"第1页/共3页", "第2页/共3页", "第3页/共3页"}));
        QCOMPARE(page.rows(), 100);
        page->selector()->setCurrentIndex(2);
        // Emitted by hand again, as setting the index in code does not count as a choice.
        emit page->selector()->activated(2);
        QCOMPARE(page.rows(), 50);
        // Row 49 is the last of the 50 on the last page and so holds the oldest reply.
        QCOMPARE(page->list()->item(49, 0)->text(), QString::fromStdString(numberAt(0)));
    }

    void layoutsKeepTheTemplateOrderAndSizesAsMinimums() {
        ShownPage<PrestoreDataPage> page;
        page.host.resize(900, 640);
        page.host.show();
        // Geometry is final only when the window is really on screen, so the test waits for that
        // before it measures.
        QVERIFY(QTest::qWaitForWindowExposed(&page.host));
        page->layout()->activate();
        // A margin of 8 on every side of 900 by 640 leaves 884 by 624.
        QCOMPARE(page->groupBox()->geometry(), QRect(8, 8, 884, 624));
        const QRect list = page->list()->geometry();
        QCOMPARE(list.left(), 26);
        // QRect::right() is the last column inside the rectangle: 26 + 848 - 1 = 873. The list is
        // thus inset by 26 on both sides.
        QCOMPARE(list.right(), 873);
        const QRect message = page->messageBox()->geometry();
        const QRect previous = page->button(RecordListPage::IdPrevious)->geometry();
        QVERIFY(list.bottom() < message.top());
        QVERIFY(message.bottom() < previous.top());
        QCOMPARE(previous.left(), 100);
        QVERIFY(page->selector()->width() >= 280);
        // Six buttons: more than the template's five, so they keep their
        // order and sizes and give up the wide gaps.
        int x = list.left();
        // The ids are given in the expected order from left to right, and x is the leftmost column
        // the next button may take.
        for (int id : {1, 2, 1004, 1005, 1014, 1015}) {
            const QRect button = page->button(id)->geometry();
            QVERIFY2(button.left() >= x, qPrintable(QString::number(id)));
            QVERIFY(button.top() > previous.bottom());
            QVERIFY(button.width() >= 100 && button.height() >= 28);
            // right() + 1 is the first free column, and 8 is the smallest gap allowed. A button
            // from 26 to 125 lets the next one start at 134 or later.
            x = button.right() + 1 + 8;
        }
    }
};

QTEST_MAIN(ListPagesTest)
#include "ListPagesTest.moc"
