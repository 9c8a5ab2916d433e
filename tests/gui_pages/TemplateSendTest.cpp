/*
 * Merges a CSV file of recipients with a text holding {field} placeholders, then checks the
 * preview, the confirmation and the rows that land in the send queue. A placeholder without a
 * matching column must stop the send before anything is queued. A second test saves a template in
 * one dialog and picks it in another. Each test works on its own temporary database.
 */
#include "PagesTestSupport.h"
#include "pages/TemplateSendDlg.h"
#include "skinkit/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace PagesTest;

class TemplateSendTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

private slots:
    void init() {
        db = std::make_unique<TestDatabase>("ostrel-template");
        MessageBox::setAutoAnswer(true);
        MessageBox::takeShownTexts();
    }
    void cleanup() { db.reset(); }

    void missingFieldIsReportedThenThePersonalTextsAreQueued() {
        // The first line names the columns that placeholders refer to; the three lines after it
        // give one message each.
        const auto file = db->writeFile("客户.csv", "号码,姓名,金额\n13800000001,张三,120\n"
                                                    "13800000002,李四,80\n13800000003,王五,5\n");
        TemplateSendDlg dialog;
        dialog.pathBox()->setText(QString::fromStdString(file));
        // {月份} has no column in the file, so send() returns 0 and names that field.
        dialog.textBox()->setPlainText(QStringLiteral("{姓名}您好，{月份}应缴{金额}元"));
        QCOMPARE(dialog.send(), 0);
        QVERIFY(dialog.problemLabel()->text().contains(QStringLiteral("没有这些字段：月份")));
        QCOMPARE(MessageBox::takeShownTexts().size(), 1);
        QVERIFY(queued(-1).empty());

        dialog.textBox()->setPlainText(QStringLiteral("{姓名}您好，本月应缴{金额}元"));
        QVERIFY(dialog.updatePreview());
        const QString preview = dialog.previewBox()->toPlainText();
        QVERIFY(preview.startsWith(QStringLiteral("13800000001: 张三您好，本月应缴120元\n"
                                                  "13800000002: 李四您好，本月应缴80元")));
        QVERIFY(preview.contains(QStringLiteral("共3个号码；最长一条（第2行）分1条发送")));
        // A picture to look at, when asked for: OSTREL_GRAB_DIR=<folder>.
        if (const QString dir = qEnvironmentVariable("OSTREL_GRAB_DIR"); !dir.isEmpty()) {
            dialog.show();
            QTest::qWait(50);
            QVERIFY(dialog.grab().save(dir + QStringLiteral("/template-send.png")));
        }
        QCOMPARE(dialog.send(), 3);
        // The question comes before queueing and is answered automatically; the second text
        // reports the result afterwards.
        QCOMPARE(MessageBox::takeShownTexts(),
                 (QStringList{QStringLiteral("发送给3个号码。\n确定发送吗？"),
                              QStringLiteral("已提交3条短信")}));
        const auto rows = queued(DataMag::SmsWaiting);
        QCOMPARE(rows.size(), std::size_t{3});
        // Index 0 holds the last line of the CSV file, so the rows must not be read as being in
        // file order.
        QCOMPARE(QString::fromStdString(rows[0].Message), QStringLiteral("王五您好，本月应缴5元"));
    }

    void savedTemplatesArePickedFromTheList() {
        {
            // This dialog is destroyed before the next one is built, so the template can only come
            // back from storage.
            TemplateSendDlg dialog;
            dialog.templateNameBox()->setText(QStringLiteral("缴费通知"));
            dialog.textBox()->setPlainText(QStringLiteral("{姓名}：{金额}元"));
            dialog.saveCurrentTemplate();
        }
        TemplateSendDlg dialog;
        // The saved template is the second entry; index 0 is taken by an entry that is there
        // without any saved template.
        QCOMPARE(dialog.templateBox()->count(), 2);
        QCOMPARE(dialog.templateBox()->itemText(1), QStringLiteral("缴费通知"));
        dialog.templateBox()->setCurrentIndex(1);
        // QComboBox emits activated() only for a choice made by the user, not for
        // setCurrentIndex(), so the test emits it itself.
        emit dialog.templateBox()->activated(1);
        QCOMPARE(dialog.textBox()->toPlainText(), QStringLiteral("{姓名}：{金额}元"));
    }
};

QTEST_MAIN(TemplateSendTest)
#include "TemplateSendTest.moc"
