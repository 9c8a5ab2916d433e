#include "pages/StatisticsPage.h"

#include "PagesTestSupport.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QTableWidget>
#include <QtTest>

using namespace PagesTest;

class StatisticsPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    void exec(const std::string& sql) {
        sqlite3* handle = nullptr;
        QCOMPARE(sqlite3_open(db->path().c_str(), &handle), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error);
        const QString message = error != nullptr ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        sqlite3_close(handle);
        QVERIFY2(rc == SQLITE_OK, qPrintable(message));
    }

    static QStringList column(QTableWidget* table, int c) {
        QStringList texts;
        for (int r = 0; r < table->rowCount(); ++r)
            texts << table->item(r, c)->text();
        return texts;
    }

private slots:
    void init() { db = std::make_unique<TestDatabase>("ostrel-stats"); }
    void cleanup() { db.reset(); }

    void showsEachViewAsTableAndChart() {
        // Three days of outcomes over two ports, a failed Telecom number, and replies.
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59) "
             "INSERT INTO SmsQueueData (Mobile, Message, DataType, ComPort, SendTime) "
             "SELECT CASE WHEN i % 5 = 0 THEN '13300000000' ELSE '13800000000' END, 'x', "
             "CASE WHEN i % 5 = 0 THEN 2 ELSE 3 END, i % 2 + 1, "
             "datetime('2026-12-15 08:00:00', '+' || (i % 3) || ' days', '+' || (i % 7) || "
             "' hours') FROM n");
        exec("INSERT INTO ReceiveMsgData (Mobile, Message, ReceiveTime) VALUES "
             "('13800000000', 'ok', '2026-12-15 09:00:00'), "
             "('13800000000', 'TD', '2026-12-16 09:00:00'), "
             "('13300000000', 'hi', '2026-12-16 10:00:00')");

        QWidget host;
        StatisticsPage page(false);
        QVERIFY(page.createPage(&host) != nullptr);
        page.resize(900, 640);
        page.refresh();

        QTableWidget* table = page.table();
        QCOMPARE(column(table, 0), (QStringList{"2026-12-15", "2026-12-16", "2026-12-17"}));
        QCOMPARE(column(table, 1), (QStringList{"16", "16", "16"}));
        QCOMPARE(column(table, 2), (QStringList{"4", "4", "4"}));
        QVERIFY(page.chartView()->chart() != nullptr);
        QCOMPARE(page.chartView()->chart()->series().size(), 1);

        page.viewBox()->setCurrentIndex(StatisticsPage::ByCarrier);
        QCOMPARE(column(table, 0), (QStringList{"移动", "联通", "电信"}));
        QCOMPARE(column(table, 1), (QStringList{"48", "0", "0"}));
        QCOMPARE(column(table, 2), (QStringList{"0", "0", "12"}));

        page.viewBox()->setCurrentIndex(StatisticsPage::ByPort);
        QCOMPARE(column(table, 0), (QStringList{"端口1", "端口2"}));

        page.viewBox()->setCurrentIndex(StatisticsPage::RepliesByDay);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(column(table, 1), (QStringList{"1", "2"}));

        // Pictures to look at, when asked for: OSTREL_GRAB_DIR=<folder>.
        const QString dir = qEnvironmentVariable("OSTREL_GRAB_DIR");
        if (!dir.isEmpty()) {
            page.show();
            for (int view : {StatisticsPage::ByDay, StatisticsPage::ByCarrier}) {
                page.viewBox()->setCurrentIndex(view);
                QTest::qWait(50);
                QVERIFY(
                    page.grab().save(QStringLiteral("%1/statistics-%2.png").arg(dir).arg(view)));
            }
        }
    }
};

QTEST_MAIN(StatisticsPageTest)
#include "StatisticsPageTest.moc"
