#include "PagesTestSupport.h"
#include "pages/SendSettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

using namespace PagesTest;

class SendSettingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

private slots:
    void init() { db = std::make_unique<TestDatabase>("ostrel-send-settings"); }
    void cleanup() { db.reset(); }

    void choicesInWordsAreStoredAsTheSettingsAndShownAgain() {
        {
            SendSettingsDlg dialog;
            QVERIFY(dialog.sevenBitBox()->isChecked()); // nothing stored: on
            QCOMPARE(dialog.validityBox()->currentText(), QStringLiteral("5分钟（默认）"));
            dialog.sevenBitBox()->setChecked(false);
            dialog.validityBox()->setCurrentIndex(dialog.validityBox()->findText("1天"));
            QVERIFY(dialog.save());
        }
        SystemSettingOp& settings = SystemSettingOp::getSingleton();
        QCOMPARE(settings.getItemValue("Use7BitWhenPossible"), std::string("0"));
        QCOMPARE(settings.getItemValue("ValidityPeriod"), std::string("167"));

        settings.setItemValue("ValidityPeriod", "100"); // set by hand: kept as it is
        SendSettingsDlg again;
        QVERIFY(!again.sevenBitBox()->isChecked());
        QCOMPARE(again.validityBox()->currentText(), QStringLiteral("其他（100）"));
    }
};

QTEST_MAIN(SendSettingsTest)
#include "SendSettingsTest.moc"
