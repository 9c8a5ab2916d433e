/*
 * Drives the system settings dialog against a temporary database and checks both directions:
 * stored values reaching the editors, and edits reaching storage through save(). The tests write
 * and read the settings directly through SystemSettingOp, so the dialog is compared with the store
 * and not with itself. init() makes the database before each test and cleanup() drops it
 * afterwards. Message boxes answer themselves, and the texts they record are taken out to learn
 * whether the dialog complained.
 */
#include "PagesTestSupport.h"
#include "facade/DeliveryOp.h"
#include "pages/SystemSettingsDlg.h"
#include "skinkit/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace PagesTest;

class SystemSettingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    SystemSettingOp& settings() { return SystemSettingOp::getSingleton(); }

private slots:
    void init() {
        db = std::make_unique<TestDatabase>("ostrel-system-settings");
        MessageBox::setAutoAnswer(true);
        // Drops texts recorded by an earlier test, so a later count covers only the boxes this
        // test caused.
        MessageBox::takeShownTexts();
    }
    void cleanup() { db.reset(); }

    void storedValuesAreShownAndOnlyChangedOnesAreWritten() {
        settings().setItemValue("ReplyUploadUrl", "https://example.test/up");
        settings().setItemValue("AutoRetryCount", "2");
        settings().setItemValue("InteractiveSmsPage", ""); // switched off by the operator
        {
            // The dialog lives in its own scope and is gone before the store is read, so the
            // checks below cannot depend on its editors.
            SystemSettingsDlg dialog;
            QCOMPARE(dialog.textEditor("ReplyUploadUrl")->text(),
                     QStringLiteral("https://example.test/up"));
            QCOMPARE(dialog.numberEditor("AutoRetryCount")->value(), 2);
            // No row exists for this setting, so the editor has to fall back to the scheduler's
            // default.
            QCOMPARE(dialog.numberEditor("AutoRetryDelaySeconds")->value(),
                     RetryScheduler::kDefaultDelaySeconds);
            QCOMPARE(dialog.numberEditor("SimListEveryMessages")->value(), 20);
            dialog.numberEditor("AutoRetryCount")->setValue(3);
            // The blanks around the address are dropped on saving, unlike those in a key, which
            // are part of the value.
            dialog.textEditor("HttpListen")->setText(QStringLiteral(" 127.0.0.1:8089 "));
            QVERIFY(dialog.save());
        }
        QCOMPARE(settings().getItemValue("AutoRetryCount"), std::string("3"));
        QCOMPARE(settings().getItemValue("HttpListen"), std::string("127.0.0.1:8089"));
        QCOMPARE(settings().getItemValue("ReplyUploadUrl"), std::string("https://example.test/up"));
        // Untouched: an empty page stays switched off, defaults stay unstored.
        QCOMPARE(settings().findItemValue("InteractiveSmsPage"), std::optional<std::string>(""));
        // findItemValue() returns an empty optional when there is no row, which tells "never
        // stored" apart from "stored as empty text".
        QVERIFY(!settings().findItemValue("AutoRetryDelaySeconds"));
        QVERIFY(!settings().findItemValue("SimListEveryMessages"));
        QVERIFY(!settings().findItemValue("ApiToken"));
    }

    void keysAreMaskedUntilShownAndStoredAsTyped() {
        settings().setItemValue("ReplyUploadKey", "s3cret");
        SystemSettingsDlg dialog;
        // Covers a key that has a stored value and one that has none; both must start masked.
        for (const char* setting : {"ReplyUploadKey", "ApiToken"}) {
            QLineEdit* edit = dialog.textEditor(setting);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            dialog.showKeyBox(setting)->setChecked(true);
            QCOMPARE(edit->echoMode(), QLineEdit::Normal);
            dialog.showKeyBox(setting)->setChecked(false);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
        }
        QCOMPARE(dialog.textEditor("ReplyUploadKey")->text(), QStringLiteral("s3cret"));
        QCOMPARE(dialog.showKeyBox("ReplyUploadUrl"), nullptr); // an address is not masked
        dialog.textEditor("ApiToken")->setText(QStringLiteral(" tok en "));
        QVERIFY(dialog.save());
        QCOMPARE(settings().getItemValue("ApiToken"), std::string(" tok en "));
    }

    void addressesThatCannotBeUsedAreRefusedAndNothingIsWritten() {
        struct Case {
            const char* setting;
            const char* text;
        };
        // The cases are a wrong scheme, no scheme at all, two schemes that are not web addresses,
        // a port that is not a number, and port 70000, which is above the limit of 65535.
        const Case cases[] = {{"ReplyUploadUrl", "ftp://example.test/up"},
                              {"ReplyUploadUrl", "example.test/up"},
                              {"HomePage", "file:///etc/passwd"},
                              {"InteractiveSmsPage", "javascript:alert(1)"},
                              {"HttpListen", "127.0.0.1:http"},
                              {"HttpListen", "127.0.0.1:70000"}};
        for (const Case& c : cases) {
            SystemSettingsDlg dialog;
            // A valid change made next to the bad one: if save() wrote field by field, this 5
            // would reach the store before the refusal.
            dialog.numberEditor("AutoRetryCount")->setValue(5);
            dialog.textEditor(c.setting)->setText(QString::fromUtf8(c.text));
            QVERIFY2(!dialog.save(), c.text);
            // One box per refusal; taking the texts also empties the record, so the next case
            // counts from zero again.
            QCOMPARE(MessageBox::takeShownTexts().size(), 1);
            QVERIFY2(!settings().findItemValue(c.setting), c.setting);
            QVERIFY(!settings().findItemValue("AutoRetryCount"));
        }
    }

    void sendSettingsAreOpenedFromTheDialog() {
        SystemSettingsDlg dialog;
        QVERIFY(dialog.sendSettingsButton() != nullptr);
        // Queued before the click because the click does not return while the modal dialog is
        // open. The timer fires inside that dialog's event loop, and reject() ends the loop so the
        // test can go on.
        QTimer::singleShot(0, [] {
            QWidget* shown = QApplication::activeModalWidget();
            QVERIFY(shown != nullptr);
            QCOMPARE(shown->objectName(), QStringLiteral("sendSettingsDialog"));
            static_cast<QDialog*>(shown)->reject();
        });
        dialog.sendSettingsButton()->click();
    }
};

QTEST_MAIN(SystemSettingsTest)
#include "SystemSettingsTest.moc"
