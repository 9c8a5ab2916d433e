#include "PagesTestSupport.h"
#include "pages/PrestoreDataPage.h"
#include "pages/SmsReplyMsgPage.h"
#include "pages/SmsSendQueuePage.h"
#include "skinkit/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <fstream>
#include <sstream>

using namespace PagesTest;

class RecordFilterPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private slots:
    void init() {
        db = std::make_unique<TestDatabase>("ostrel-filter");
        MessageBox::setAutoAnswer(true);
        MessageBox::takeShownTexts();
    }
    void cleanup() { db.reset(); }

    void searchPagesTheFilteredSetAndClearShowsAllAgain() {
        queueMessages(400);
        SmsDataInfoOp::getSingleton().addComportSmsDatas(
            {"15900000001", "15900000002", "15900000003"}, "50% off, \"today\"", 2);

        QWidget host;
        SmsSendQueuePage page(false);
        QVERIFY(page.createPage(&host) != nullptr);
        RecordFilterBar* bar = page.filterBar();
        QVERIFY(bar != nullptr);
        QCOMPARE(page.selector()->count(), 3); // 403 rows at 180 a page

        struct Case {
            const char* number;
            const char* text;
            int port;
            int rows;
        };
        const Case cases[] = {
            {"1381000001", "", 0, 10}, // 13810000010 .. 13810000019
            {"", "%", 0, 3},           // taken literally, not as "anything"
            {"", "_", 0, 0},           {"", "", 2, 3}, {"", "", 3, 0}, {"159", "OFF", 2, 3},
        };
        for (const Case& c : cases) {
            bar->numberBox()->setText(QString::fromUtf8(c.number));
            bar->textBox()->setText(QString::fromUtf8(c.text));
            bar->portBox()->setValue(c.port);
            bar->searchButton()->click();
            QCOMPARE(page.list()->rowCount(), c.rows);
            QCOMPARE(page.selector()->count(), c.rows > 0 ? 1 : 0);
        }

        bar->clearButton()->click();
        QCOMPARE(bar->numberBox()->text(), QString());
        QCOMPARE(page.selector()->count(), 3);
        QCOMPARE(page.list()->rowCount(), 180);

        // A picture to look at, when asked for: OSTREL_GRAB_DIR=<folder>.
        const QString dir = qEnvironmentVariable("OSTREL_GRAB_DIR");
        if (!dir.isEmpty()) {
            page.setGeometry(0, 0, 900, 640);
            page.resizePage(QRect(0, 0, 900, 640));
            bar->textBox()->setText(QStringLiteral("%"));
            bar->searchButton()->click();
            page.show();
            QTest::qWait(50);
            QVERIFY(page.grab().save(dir + QStringLiteral("/queue-filtered.png")));
        }
    }

    void exportWritesTheFilteredSetAsCsv() {
        queueMessages(20);
        SmsDataInfoOp::getSingleton().addComportSmsDatas({"15900000001", "15900000002"},
                                                         "50% off, \"today\"", 2);
        QWidget host;
        SmsSendQueuePage page(false);
        QVERIFY(page.createPage(&host) != nullptr);
        const std::string path = (db->dir() / "queue.csv").string();
        page.setExportPathChooser([&] { return QString::fromStdString(db->dir() / "queue"); });
        page.filterBar()->textBox()->setText(QStringLiteral("%"));
        page.filterBar()->searchButton()->click();
        page.filterBar()->exportButton()->click();

        QCOMPARE(
            MessageBox::takeShownTexts(),
            QStringList{QStringLiteral("已导出2条记录到%1").arg(QString::fromStdString(path))});
        const std::string csv = readFile(path);
        QVERIFY(csv.rfind("\xEF\xBB\xBF发送者,接收者,信息内容,", 0) == 0);
        QVERIFY(csv.find("Admin,15900000002,\"50% off, \"\"today\"\"\",") != std::string::npos);
        std::size_t lines = 0;
        for (std::size_t at = csv.find("\r\n"); at != std::string::npos;
             at = csv.find("\r\n", at + 2))
            ++lines;
        QCOMPARE(lines, std::size_t{3}); // header and two rows
    }

    void prestorePageSearchesByNumberOnly() {
        PrestoreDataOp::getSingleton().addPrestoreDatas(numbers(300));
        QWidget host;
        PrestoreDataPage page(false);
        QVERIFY(page.createPage(&host) != nullptr);
        QCOMPARE(page.selector()->count(), 2);
        QVERIFY(page.filterBar()->textBox()->isHidden());
        page.filterBar()->numberBox()->setText(QStringLiteral("1381000029"));
        page.filterBar()->searchButton()->click();
        QCOMPARE(page.list()->rowCount(), 10); // 13810000290 .. 13810000299
        QCOMPARE(page.selector()->count(), 1);
    }

    void replyPageSearchesNumberTextAndDatesWithoutPort() {
        QWidget host;
        SmsReplyMsgPage page(false);
        QVERIFY(page.createPage(&host) != nullptr);
        QVERIFY(page.filterBar()->portBox()->isHidden());
        QVERIFY(!page.filterBar()->textBox()->isHidden());
    }
};

QTEST_MAIN(RecordFilterPageTest)
#include "RecordFilterPageTest.moc"
