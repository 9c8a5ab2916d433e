/*
 * Checks the live pages, which append one line per event to a tree and drop the oldest lines
 * beyond a limit. A record and a port number go in through addLiveEntry; the page turns the record
 * into text with its entryFor, picks the time and port to show and adds the row at the end. The
 * tests cover the limit, the scrolling, the texts, the columns and the way three pages behind one
 * interface each keep just their own kind of record. No database is set up, since the records are
 * built in memory.
 */
#include "pages/SmsReceiveReplyDataLivingPage.h"
#include "pages/SmsReceiveStatusLivingPage.h"
#include "pages/SmsSendDataLivingPage.h"
#include "skinkit/CTGroupBox.h"

#include <QLayout>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

class LivePagesTest : public QObject {
    Q_OBJECT

    static DataMag::SmsInfoData sent(int i, int dataType) {
        // The last digit wraps at ten, so the number keeps its 11 digits for any index that is not
        // negative: 300 gives 13800138000. The text keeps the full index, which is what identifies
        // an entry.
        DataMag::SmsInfoData record;
        record.Mobile = "1380013800" + std::to_string(i % 10);
        record.Message = "m" + std::to_string(i);
        record.DataType = dataType;
        return record;
    }

private slots:
    // A page holds 301 entries. The indexes 0 to 300 fill it without loss, and index 301 is the
    // first to push one out.
    void the302ndEntryDropsTheOldest() {
        QWidget host;
        SmsSendDataLivingPage page;
        page.createPage(&host);
        for (int i = 0; i < 300; ++i)
            page.addLiveEntry(sent(i, DataMag::SmsSent), 3);
        page.addLiveEntry(sent(300, DataMag::SmsSent), 3);
        QCOMPARE(page.entryCount(), 301);
        // Compares just the end of the text, because the state and the number stand before the
        // content.
        QVERIFY(page.entryText(300).endsWith("内容：m300"));
        QVERIFY(page.entryText(0).endsWith("内容：m0"));

        page.addLiveEntry(sent(301, DataMag::SmsFailed), 3);
        QCOMPARE(page.entryCount(), 301);
        // Entry 0 is the oldest one kept: m0 has gone and m1 has moved up.
        QVERIFY(page.entryText(0).endsWith("内容：m1"));
        QVERIFY(page.entryText(300).endsWith("内容：m301"));
        // A hidden page keeps adding.
        QVERIFY(!page.isVisible());
        page.addLiveEntry(sent(302, DataMag::SmsSent), 3);
        QCOMPARE(page.entryCount(), 301);
        QVERIFY(page.entryText(0).endsWith("内容：m2"));
    }

    void newEntriesScrollIntoViewUnlessTheOperatorScrolledUp() {
        QWidget host;
        SmsSendDataLivingPage page;
        page.createPage(&host);
        // Kept low so that 100 entries cannot fit and the tree has to scroll.
        host.resize(600, 300);
        page.setGeometry(0, 0, 600, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        for (int i = 0; i < 100; ++i)
            page.addLiveEntry(sent(i, DataMag::SmsSent), 3);
        QScrollBar* bar = page.tree()->verticalScrollBar();
        // The scroll range is updated while events are handled, so both checks retry for a while
        // instead of looking once.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        // Stands for an operator who has scrolled up to read older entries. The next entry must
        // not pull the view away from them.
        bar->setValue(0);
        page.addLiveEntry(sent(100, DataMag::SmsSent), 3);
        // Gives a scroll that was merely scheduled the chance to happen, so that the check below
        // would notice it.
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);

        // A picture to look at, when asked for: OSTREL_GRAB_DIR=<folder>.
        const QString dir = qEnvironmentVariable("OSTREL_GRAB_DIR");
        if (!dir.isEmpty()) {
            bar->setValue(bar->maximum());
            // Lets the tree repaint at its new position before the picture is taken.
            QTest::qWait(50);
            QVERIFY(page.grab().save(dir + QStringLiteral("/live-sending.png")));
        }
    }

    void entryTextsFollowTheRecords() {
        DataMag::SmsInfoData message;
        message.Mobile = "13800138000";
        message.Message = "你好";
        message.DataType = DataMag::SmsSent;
        // There is no space between the number and the content label; the expected text is exact
        // on this point.
        QCOMPARE(SmsSendDataLivingPage::entryFor(message),
                 QString("状态：成功 号码：13800138000内容：你好"));
        message.DataType = DataMag::SmsFailed;
        QCOMPARE(SmsSendDataLivingPage::entryFor(message),
                 QString("状态：失败 号码：13800138000内容：你好"));

        DataMag::SmsStatus status;
        status.Mobile = "13912345678";
        status.Status = "DELIVRD";
        // The time is set but does not appear in the text, as it has a column of its own.
        status.ReceiveTime = Common::DateTime(2024, 1, 2, 3, 4, 5);
        QCOMPARE(SmsReceiveStatusLivingPage::entryFor(status),
                 QString("号码：13912345678状态：已送达"));

        DataMag::ReplyMessage reply;
        reply.Mobile = "15011112222";
        reply.Message = "收到";
        reply.ReceiveTime = Common::DateTime(2024, 1, 2, 3, 4, 5);
        reply.UserID = "u1";
        reply.BandMobile = "13800000000";
        QCOMPARE(SmsReceiveReplyDataLivingPage::entryFor(reply),
                 QString("号码：15011112222内容：收到绑定用户：u1绑定号码：13800000000"));
        // Empty records give empty pieces.
        QCOMPARE(SmsReceiveReplyDataLivingPage::entryFor(DataMag::ReplyMessage{}).left(3),
                 QString("号码："));
    }

    // Each entry has its time and port in columns of their own: the record's
    // time when it has one, now otherwise; the port that sent a message
    // rather than its binding.
    void entriesShowTimeAndPortColumns() {
        QWidget host;
        SmsSendDataLivingPage sending;
        SmsReceiveStatusLivingPage statuses;
        SmsReceiveReplyDataLivingPage replies;
        for (LivePage* page : {static_cast<LivePage*>(&sending), static_cast<LivePage*>(&statuses),
                               static_cast<LivePage*>(&replies)})
            page->createPage(&host);
        QTreeWidget* tree = sending.tree();
        QVERIFY(!tree->isHeaderHidden());
        QCOMPARE(tree->columnCount(), 3);
        QCOMPARE(tree->headerItem()->text(LivePage::TimeColumn), QString("时间"));
        QCOMPARE(tree->headerItem()->text(LivePage::PortColumn), QString("端口"));
        QCOMPARE(tree->headerItem()->text(LivePage::TextColumn), QString("内容"));

        // This message carries its own time and sending port, and both are to be shown.
        DataMag::SmsInfoData message = sent(1, DataMag::SmsSent);
        message.SendTime = Common::DateTime(2025, 3, 4, 5, 6, 7);
        message.SentPort = 4;
        sending.addLiveEntry(message, 4);
        message.SentPort = 0; // no sending port recorded: the port it came by
        message.SendTime = Common::DateTime::null();
        // Taken before the entry is added. Date texts of fixed width sort in time order, so a
        // plain string comparison shows that the entry got the current time.
        const std::string before = Common::DateTime::now().toString();
        sending.addLiveEntry(message, 9);
        QCOMPARE(sending.entryTime(0), QString("2025-03-04 05:06:07"));
        QCOMPARE(sending.entryPort(0), QString("Com4"));
        QCOMPARE(sending.entryPort(1), QString("Com9"));
        QVERIFY(sending.entryTime(1).toStdString() >= before);

        DataMag::SmsStatus status;
        status.ReceiveTime = Common::DateTime(2024, 1, 2, 3, 4, 5);
        statuses.addLiveEntry(status, 2);
        QCOMPARE(statuses.entryTime(0), QString("2024-01-02 03:04:05"));
        QCOMPARE(statuses.entryPort(0), QString("Com2"));
        // Port 0 leaves the column empty; it must not read Com0.
        replies.addLiveEntry(DataMag::ReplyMessage{}, 0);
        QCOMPARE(replies.entryPort(0), QString());
        QVERIFY(replies.entryTime(0).toStdString() >= before); // the zero date shows as now

        // Another host's event goes through the same entry function.
        replies.addEntry(Common::DateTime(2024, 6, 7, 8, 9, 10), QStringLiteral("gw2 Com5"),
                         QStringLiteral("号码：139"));
        QCOMPARE(replies.entryPort(1), QString("gw2 Com5"));
        QCOMPARE(replies.entryText(1), QString("号码：139"));
    }

    void eachPageTakesItsOwnRecordThroughTheView() {
        QWidget host;
        SmsSendDataLivingPage sending;
        SmsReceiveStatusLivingPage statuses;
        SmsReceiveReplyDataLivingPage replies;
        for (LivePage* page : {static_cast<LivePage*>(&sending), static_cast<LivePage*>(&statuses),
                               static_cast<LivePage*>(&replies)})
            page->createPage(&host);
        // Through the shared interface a sender need not know which page it talks to. Each page is
        // offered all three kinds of record and ignores the two that are not its own, hence one
        // entry per page after three calls.
        LiveEntryView* views[] = {&sending, &statuses, &replies};
        for (LiveEntryView* view : views) {
            view->addLiveEntry(DataMag::SmsInfoData{}, 1);
            view->addLiveEntry(DataMag::SmsStatus{}, 1);
            view->addLiveEntry(DataMag::ReplyMessage{}, 1);
        }
        QCOMPARE(sending.entryCount(), 1);
        QCOMPARE(statuses.entryCount(), 1);
        QCOMPARE(replies.entryCount(), 1);
        QVERIFY(sending.entryText(0).startsWith("状态："));
        QVERIFY(statuses.entryText(0).startsWith("号码："));
        QVERIFY(replies.entryText(0).startsWith("号码："));
        QCOMPARE(statuses.groupBox()->title(), QString("短信状态实况"));

        replies.resize(900, 640);
        // The host is never shown, so the layout is applied by hand before the geometry is read.
        // The width of 848 is 900 less 26 on either side.
        replies.layout()->activate();
        QCOMPARE(replies.tree()->geometry(), QRect(26, 26, 848, 574));
    }
};

// QTEST_MAIN supplies main(). The moc include after it is needed because a class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_MAIN(LivePagesTest)
#include "LivePagesTest.moc"
