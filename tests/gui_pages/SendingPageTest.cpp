#include "PagesTestSupport.h"
#include "pages/SmsSendedQueuePage.h"
#include "pages/SmsSendingQueuePage.h"

#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace PagesTest;

// The page "发送中" against rows claimed and finished through the queue facade,
// as a port of this or another program does it.
class SendingPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    SmsDataInfoOp& queue() { return SmsDataInfoOp::getSingleton(); }

private slots:
    void init() { db = std::make_unique<TestDatabase>("ostrel-sending-page"); }
    void cleanup() { db.reset(); }

    void rowsInFlightAreListedWithTheirPortAndLeaveWhenFinished() {
        queueMessages(3, "in flight");
        DataMag::SmsInfoData first;
        DataMag::SmsInfoData second;
        QCOMPARE(queue().claimSmsData(first, 4), 1);
        QCOMPARE(queue().claimSmsData(second, 7), 1);

        QWidget host;
        SmsSendingQueuePage page;
        page.createPage(&host);
        host.show();
        QVERIFY(page.activatePage());
        QCOMPARE(page.list()->rowCount(), 2);
        std::map<int, QStringList> shown;
        for (int row = 0; row < 2; ++row)
            shown[rowId(page.list(), row)] = rowTexts(page.list(), row);
        QCOMPARE(shown[first.ID][0], QStringLiteral("Com4"));
        QCOMPARE(shown[second.ID][0], QStringLiteral("Com7"));
        // The claim time, in full, and the message as queued.
        QCOMPARE(shown[first.ID][1].size(), QStringLiteral("2024-05-06 07:08:09").size());
        QCOMPARE(shown[first.ID][2], QString::fromStdString(first.Mobile));
        QCOMPARE(shown[first.ID][3], QStringLiteral("in flight"));

        // The sent page does not count a row in flight as sent.
        QWidget sentHost;
        SmsSendedQueuePage sent;
        sent.createPage(&sentHost);
        QCOMPARE(sent.list()->rowCount(), 0);

        // Finished elsewhere: the shown page follows by itself.
        QCOMPARE(queue().finishSmsData(first.ID, DataMag::SmsSent, 4, "", true), 1);
        QVERIFY(page.refreshTimer().isActive());
        QTRY_COMPARE_WITH_TIMEOUT(page.list()->rowCount(), 1, 5000);
        QCOMPARE(rowId(page.list(), 0), second.ID);

        // Hidden, it stops reading.
        QVERIFY(page.deactivatePage());
        QVERIFY(!page.refreshTimer().isActive());
        QCOMPARE(queue().finishSmsData(second.ID, DataMag::SmsFailed, 7, "interrupted", true), 1);
        page.button(SmsSendingQueuePage::IdRefresh)->click();
        QCOMPARE(page.list()->rowCount(), 0);
    }
};

QTEST_MAIN(SendingPageTest)
#include "SendingPageTest.moc"
