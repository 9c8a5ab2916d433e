#include "PagesTestSupport.h"
#include "facade/CampaignOp.h"
#include "pages/BlacklistPage.h"
#include "pages/CampaignConfirmDlg.h"
#include "pages/CampaignPage.h"
#include "pages/PrestoreDataPage.h"
#include "skinkit/MessageBox.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <fstream>

using namespace PagesTest;

class CampaignPagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    template <typename Page> std::unique_ptr<Page> shown(QWidget& host) {
        auto page = std::make_unique<Page>(false);
        page->createPage(&host);
        page->setGeometry(0, 0, 900, 640);
        page->resizePage(QRect(0, 0, 900, 640));
        return page;
    }
    static QStringList rowTexts(QTableWidget* table, int r) {
        QStringList texts;
        for (int c = 0; c < table->columnCount(); ++c)
            texts << table->item(r, c)->text();
        return texts;
    }

private slots:
    void init() {
        db = std::make_unique<TestDatabase>("ostrel-campaign");
        MessageBox::setAutoAnswer(true);
        MessageBox::takeShownTexts();
    }
    void cleanup() {
        MessageBox::setAutoAnswer(false);
        db.reset();
    }

    void aDispatchBecomesACampaignThatThePageStopsResumesAndCounts() {
        CampaignOp::addBlacklisted({"13800000003"}, "reply");
        PrestoreDataOp::getSingleton().addPrestoreDatas(
            {"13800000001", "13800000002", "13800000003"});
        QWidget host;
        auto prestore = shown<PrestoreDataPage>(host);
        prestore->messageBox()->setPlainText(QStringLiteral("通知"));
        prestore->button(PrestoreDataPage::IdSendAll)->click();
        const QStringList shownTexts = MessageBox::takeShownTexts();
        QVERIFY2(shownTexts.value(0).contains(QStringLiteral("其中1个号码已退订，不发送。")),
                 qPrintable(shownTexts.value(0)));
        QVERIFY(shownTexts.value(1).startsWith(QStringLiteral("已加入发送队列 2 条")));

        auto page = shown<CampaignPage>(host);
        page->refresh();
        QTableWidget* table = page->table();
        QCOMPARE(table->rowCount(), 1);
        QStringList row = rowTexts(table, 0);
        QCOMPARE(row[CampaignPage::ColStart], QStringLiteral("立即"));
        QCOMPARE(row[CampaignPage::ColTotal], QStringLiteral("2"));
        QCOMPARE(row[CampaignPage::ColWaiting], QStringLiteral("2"));
        QCOMPARE(row[CampaignPage::ColTimeLeft], QStringLiteral("未知"));

        QCOMPARE(page->stopSelected(), -1); // nothing selected yet
        table->selectRow(0);
        QCOMPARE(page->stopSelected(), 2);
        row = rowTexts(table, 0);
        QCOMPARE(row[CampaignPage::ColStopped], QStringLiteral("2"));
        QCOMPARE(row[CampaignPage::ColTimeLeft], QStringLiteral("已完成"));
        QCOMPARE(page->resumeSelected(), 2);
        QCOMPARE(rowTexts(table, 0)[CampaignPage::ColWaiting], QStringLiteral("2"));
        QCOMPARE(CampaignPage::durationText(3900), QStringLiteral("约1小时5分"));
    }

    void theConfirmationNamesAndSchedulesTheCampaign() {
        CampaignConfirmDlg dialog(nullptr, QStringLiteral("发送给2个号码"), false);
        QVERIFY2(!dialog.nameBox()->text().isEmpty(), "the date and time by default");
        QVERIFY(!dialog.startBox()->isEnabled());
        dialog.nameBox()->setText(QStringLiteral(" 元旦问候 "));
        dialog.scheduleBox()->setChecked(true);
        QVERIFY(dialog.startBox()->isEnabled());
        const QDateTime start(QDate(2027, 1, 1), QTime(9, 30));
        dialog.startBox()->setDateTime(start);
        const CampaignConfirmDlg::Answer answer = dialog.answer();
        QCOMPARE(answer.name, std::string("元旦问候"));
        QCOMPARE(answer.startAt, start.toSecsSinceEpoch());
    }

    void theBlacklistPageAddsRemovesImportsAndExports() {
        QWidget host;
        auto page = shown<BlacklistPage>(host);
        const std::string dir = std::filesystem::path(db->path()).parent_path().string();
        const QString in = QString::fromStdString(dir + "/in.txt");
        const QString out = QString::fromStdString(dir + "/out.csv");
        std::ofstream(in.toStdString()) << "13900000001\n+8613900000002, 13900000003\n";
        page->setFileChoosers([&] { return in; }, [&] { return out; });

        page->numberBox()->setText(QStringLiteral("13800000001，+86 13800000002"));
        QCOMPARE(page->addTyped(), 2);
        QCOMPARE(page->importFile(), 3);
        QCOMPARE(page->table()->rowCount(), 5);
        page->table()->selectRow(0);
        QCOMPARE(page->removeSelected(), 1);
        QCOMPARE(page->table()->rowCount(), 4);
        QVERIFY(page->exportFile());
        std::ifstream file(out.toStdString());
        int lines = 0;
        for (std::string line; std::getline(file, line);)
            ++lines;
        QCOMPARE(lines, 5); // the header and four numbers
    }
};

QTEST_MAIN(CampaignPagesTest)
#include "CampaignPagesTest.moc"
