#include "PagesTestSupport.h"
#include "numbers/ImportFileStyleDlg.h"
#include "numbers/ImportProgressRunner.h"
#include "numbers/InputMobileNumberDlg.h"
#include "numbers/MobileEidit.h"
#include "numbers/SettingMobileHeaderDlg.h"
#include "skinkit/MessageBox.h"
#include "skinkit/OstrelTransparentCheckButton.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace PagesTest;

class NumberDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    Mp::MobileToken token{std::vector<std::string>{"138", "139", "150"}};

    std::vector<std::string> stored() {
        std::vector<std::string> out;
        const int count = PrestoreDataOp::getSingleton().getPrestoreDataCount();
        for (int page = 0; page * PrestoreDataOp::kPageSize < count; ++page) {
            std::vector<DataMag::PrestoreData> rows;
            PrestoreDataOp::getSingleton().getPrestoreData("", page, rows);
            for (const auto& row : rows)
                out.insert(out.begin(), row.Mobile);
        }
        return out;
    }

    // Runs the import dialog on a path typed into its box.
    QStringList importTyped(const std::string& path, bool lineFormat) {
        ImportFileStyleDlg dialog(&token);
        dialog.initDialog();
        dialog.pathBox()->setText(QString::fromStdString(path));
        (lineFormat ? dialog.lineFormatButton() : dialog.freeTextButton())->setChecked(true);
        dialog.okButton()->click();
        [&] { QCOMPARE(dialog.result(), int(QDialog::Accepted)); }();
        lastDetails = MessageBox::takeShownDetails();
        return MessageBox::takeShownTexts();
    }
    QStringList lastDetails; // the details areas of the boxes importTyped saw

private slots:
    void init() {
        db = std::make_unique<TestDatabase>("ostrel-dialogs");
        MessageBox::setAutoAnswer(true);
        MessageBox::takeShownTexts();
    }
    void cleanup() { db.reset(); }

    void importDialogStoresAndCountsTheNumbers() {
        const auto lines = db->writeFile("a.txt", "13800138000\r\n13800138000\r\n" +
                                                      std::string(2000, '1') + "\r\n15011112222");
        // The repeated number is left out and counted (the box is checked by
        // default), and the over-long line is skipped and named.
        QCOMPARE(importTyped(lines, true), QStringList{"导入2个号码，去掉已有号码1个，跳过1行"});
        QCOMPARE(lastDetails, QStringList{"跳过的行（前1行）：\n…"});
        QCOMPARE(stored(), (std::vector<std::string>{"13800138000", "15011112222"}));

        // A UTF-16 file with its mark, in free-text format.
        std::string utf16 = "\xFF\xFE";
        for (char c : std::string("客户 13912345678 与 15000000001"))
            utf16 += std::string{c, '\0'};
        // (the Chinese bytes above become junk units, which is fine: they are not digits)
        const auto wide = db->writeFile("b.csv", utf16);
        QCOMPARE(importTyped(wide, false), QStringList{"导入2个号码"});
        QCOMPARE(lastDetails, QStringList{""}); // nothing skipped: no details area
        QCOMPARE(stored().size(), std::size_t{4});

        // A file that cannot be read is an error, not "0 numbers".
        const std::string missing = (db->dir() / "missing.txt").string();
        QCOMPARE(importTyped(missing, true),
                 QStringList{"无法读取文件：" + QString::fromStdString(missing)});
        QCOMPARE(importTyped("", true), QStringList{"没有选择文件！"});

        const auto mixed = db->writeFile("c.txt", "13800138001\n\nname,phone\n  \n12345\n");
        QCOMPARE(importTyped(mixed, true), QStringList{"导入1个号码，跳过2行"});
        QCOMPARE(lastDetails, QStringList{"跳过的行（前2行）：\nname,phone\n12345"});
        QCOMPARE(stored().size(), std::size_t{5});
    }

    void importDialogOpensWithLineFormatAndTheChosenFile() {
        ImportFileStyleDlg dialog(&token);
        dialog.initDialog();
        QVERIFY(dialog.lineFormatButton()->isChecked());
        QVERIFY(!dialog.freeTextButton()->isChecked());
        QCOMPARE(dialog.windowTitle(), QString("从文件导入号码"));

        dialog.setFileChooser([] { return QString(); }); // cancelled
        dialog.chooseFile();
        QCOMPARE(dialog.pathBox()->text(), QString());
        dialog.setFileChooser([] { return QStringLiteral("/tmp/numbers.csv"); });
        dialog.chooseFile();
        QCOMPARE(dialog.pathBox()->text(), QStringLiteral("/tmp/numbers.csv"));
        QCOMPARE(dialog.chosenPath(), std::string("/tmp/numbers.csv"));
    }

    void cancelStoresNothingAndSaysNothing() {
        const auto file = db->writeFile("a.txt", "13800138000\n");
        ImportFileStyleDlg importDialog(&token);
        importDialog.initDialog();
        importDialog.pathBox()->setText(QString::fromStdString(file));
        importDialog.reject();
        QCOMPARE(importDialog.result(), int(QDialog::Rejected));

        InputMobileNumberDlg typed(&token);
        typed.initDialog();
        typed.numberBox()->setPlainText("13800138000");
        typed.reject();
        QVERIFY(stored().empty());
        QVERIFY(MessageBox::takeShownTexts().isEmpty());
    }

    // The file is a pipe the test writes to, so the import is still running
    // when the progress dialog is looked at and cancelled.
    void slowImportShowsProgressKeepsPaintingAndCancels() {
        const std::string fifo = (db->dir() / "slow.txt").string();
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        // The cancelled reader may close the pipe before the last write.
        std::signal(SIGPIPE, SIG_IGN);
        std::string block;
        for (int i = 0; i < 6000; ++i)
            block += numberAt(i) + "\n"; // 72,000 bytes: more than one read block

        ImportFileStyleDlg dialog(&token);
        dialog.initDialog();
        dialog.runner().setShowDelay(0);
        dialog.dropKnownBox()->setChecked(false); // both blocks hold the same numbers
        dialog.pathBox()->setText(QString::fromStdString(fifo));

        int ticks = 0;
        QTimer painter;
        connect(&painter, &QTimer::timeout, [&] { ++ticks; });
        painter.start(5);

        int writer = -1;
        bool cancelled = false;
        QElapsedTimer clock;
        clock.start();
        QTimer driver;
        connect(&driver, &QTimer::timeout, [&] {
            if (clock.elapsed() > 120000 && writer >= 0 && !cancelled) {
                // Give up: end the pipe so the import ends and the test fails.
                ::close(writer);
                writer = -2;
                return;
            }
            if (writer == -2)
                return;
            if (writer < 0) {
                writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) {
                    ::fcntl(writer, F_SETFL, 0);
                    // Written from a thread: the pipe holds less than the block.
                    std::thread([writer, block] {
                        (void)!::write(writer, block.data(), block.size());
                    }).join();
                }
                return;
            }
            QProgressDialog* progress = dialog.runner().progressDialog();
            if (!cancelled && progress && progress->isVisible() &&
                progress->labelText() != ImportProgressRunner::progressText(0)) {
                cancelled = true;
                QVERIFY(progress->labelText().startsWith("正在导入号码，已读取"));
                // The operator presses the dialog's "取消".
                QPushButton* cancel = progress->findChild<QPushButton*>();
                QVERIFY(cancel != nullptr);
                cancel->click();
                // The reader checks the request between blocks: give it one more.
                std::thread([writer, block] {
                    (void)!::write(writer, block.data(), block.size());
                }).join();
                ::close(writer);
            }
        });
        driver.start(10);
        dialog.okButton()->click();
        driver.stop();
        painter.stop();

        QVERIFY(cancelled);
        QVERIFY2(ticks > 0, "the window kept processing events during the import");
        const QStringList shown = MessageBox::takeShownTexts();
        QCOMPARE(shown.size(), 1);
        const int count = PrestoreDataOp::getSingleton().getPrestoreDataCount();
        QCOMPARE(shown.front(), ImportFileStyleDlg::resultText(count));
        QVERIFY(count >= 5000);
        QVERIFY(count < 12000); // stopped before the end of the second block
        QCOMPARE(dialog.runner().progressDialog(), nullptr);
    }

    void pasteLeavesOnlyTheNumbersInTheBoxAndOnTheClipboard() {
        InputMobileNumberDlg dialog(&token);
        dialog.initDialog();
        QGuiApplication::clipboard()->setText(
            "请联系张经理 13800138000，或者李经理15011112222。谢谢");
        dialog.pasteButton()->click();
        QCOMPARE(dialog.numberBox()->toPlainText(), QString("13800138000\n15011112222"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("13800138000\r\n15011112222"));

        // Ctrl+V goes the same way.
        dialog.numberBox()->clear();
        QGuiApplication::clipboard()->setText("无号码的文字");
        QTest::keyClick(dialog.numberBox(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(dialog.numberBox()->toPlainText(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(dialog.numberBox()->textLimit(), InputMobileNumberDlg::kTextLimit);
    }

    void typedEntryStoresTheNumbersFoundAndClosesSilently() {
        InputMobileNumberDlg dialog(&token);
        dialog.initDialog();
        dialog.okButton()->click(); // empty box
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(stored().empty());

        InputMobileNumberDlg second(&token);
        second.initDialog();
        second.numberBox()->setPlainText("13800138000\n备注 13912345678\n13800138000\nabc");
        second.okButton()->click();
        QCOMPARE(second.result(), int(QDialog::Accepted));
        // A number typed twice is stored once.
        QCOMPARE(stored(), (std::vector<std::string>{"13800138000", "13912345678"}));
        QVERIFY(MessageBox::takeShownTexts().isEmpty());
    }

    void prefixDialogWritesAllThreeOnOkAndNothingOnCancel() {
        auto& settings = SystemSettingOp::getSingleton();
        settings.setItemValue("ChinaMobile", "134,135");
        settings.setItemValue("ChinaTelicom", "133");
        settings.setItemValue("ChinaUnicom", "130");

        SettingMobileHeaderDlg cancelled;
        cancelled.initDialog();
        QCOMPARE(cancelled.mobileBox()->text(), QString("134,135"));
        QCOMPARE(cancelled.telecomBox()->text(), QString("133"));
        QCOMPARE(cancelled.unicomBox()->text(), QString("130"));
        cancelled.mobileBox()->setText("999");
        cancelled.cancelButton()->click();
        QCOMPARE(settings.getItemValue("ChinaMobile"), std::string("134,135"));

        SettingMobileHeaderDlg dialog;
        dialog.initDialog();
        dialog.mobileBox()->setText("134,135, 198");
        dialog.unicomBox()->clear();
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings.getItemValue("ChinaMobile"), std::string("134,135, 198"));
        QCOMPARE(settings.getItemValue("ChinaTelicom"), std::string("133"));
        QCOMPARE(settings.getItemValue("ChinaUnicom"), std::string());
        // The empty value is stored, not left out.
        std::vector<std::string> headers;
        settings.getMobileHeaders(headers);
        QCOMPARE(headers, (std::vector<std::string>{"134", "135", " 198", "133", ""}));
    }
};

QTEST_MAIN(NumberDialogsTest)
#include "NumberDialogsTest.moc"
