/*
 * Fills a test database with a million pre-stored numbers, clicks the send-all button of a
 * PrestoreDataPage and checks what happened while that click was being served. The click returns
 * after the dispatch has ended, yet events are handled inside it, so a timer and the runner's
 * progressShown signal do the watching and leave their findings in local variables. The checks
 * after the click read those variables, the row counts of both tables and the message box texts.
 */
#include "PagesTestSupport.h"
#include "pages/PrestoreDataPage.h"
#include "shell/BackgroundRunner.h"
#include "skinkit/MessageBox.h"

#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace PagesTest;

// "发送全部" of a million pre-stored numbers runs off the GUI thread: the event
// loop keeps turning and a progress dialog shows while the queue fills.
class DispatchProgressTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

private slots:
    void init() {
        db = std::make_unique<TestDatabase>("ostrel-dispatch-progress");
        MessageBox::setAutoAnswer(true);
        // Empties the list of recorded texts, because the test below expects exactly two.
        MessageBox::takeShownTexts();
    }
    void cleanup() { db.reset(); }

    void sendingAMillionNumbersKeepsTheWindowResponsiveAndShowsProgress() {
        constexpr int kNumbers = 1000000;
        // The recursive query counts from 0 to 999999, giving 13810000000 to 13810999999. All
        // differ, so removing duplicates cannot lower the final count.
        execSql(db->path(), "INSERT INTO PreStoreData (Mobile) WITH RECURSIVE n(i) AS "
                            "(SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(kNumbers - 1) +
                                ") SELECT '138' || (10000000 + i) FROM n");
        QCOMPARE(PrestoreDataOp::getSingleton().getPrestoreDataCount(), kNumbers);

        QWidget host;
        PrestoreDataPage page;
        page.createPage(&host);
        host.show();
        page.messageBox()->setPlainText(QStringLiteral("hello"));
        BackgroundRunner& runner = page.backgroundRunner();
        runner.setShowDelay(0);
        bool progressSeen = false;
        connect(&runner, &BackgroundRunner::progressShown, this, [&] {
            // Looked at inside the signal, since progressDialog() is null again once the run is
            // over.
            progressSeen = runner.progressDialog() != nullptr &&
                           runner.progressDialog()->isVisible() &&
                           runner.progressDialog()->labelText().contains(QStringLiteral("1000000"));
        });
        int ticksWhileRunning = 0;
        bool pageTookClicks = false;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] {
            // Ticks outside the run prove nothing about it and are not counted.
            if (!runner.isRunning())
                return;
            ++ticksWhileRunning;
            pageTookClicks = pageTookClicks || page.isEnabled();
        });
        ticker.start();

        page.button(PrestoreDataPage::IdSendAll)->click();
        ticker.stop();

        QVERIFY(!runner.isRunning());
        QVERIFY(!pageTookClicks); // no second dispatch can start meanwhile
        QVERIFY(page.isEnabled());
        QVERIFY(progressSeen);
        QVERIFY2(ticksWhileRunning >= 3, qPrintable(QString::number(ticksWhileRunning)));
        QCOMPARE(runner.progressDialog(), nullptr);
        QCOMPARE(SmsDataInfoOp::getSingleton().getSmsDataCount("DataType=0"), kNumbers);
        QCOMPARE(PrestoreDataOp::getSingleton().getPrestoreDataCount(), 0);
        const QStringList texts = MessageBox::takeShownTexts();
        QCOMPARE(texts.size(), 2); // the question and the outcome
        QVERIFY2(texts[1].startsWith(QStringLiteral("已加入发送队列 1000000 条")),
                 qPrintable(texts[1]));
    }
};

QTEST_MAIN(DispatchProgressTest)
#include "DispatchProgressTest.moc"
