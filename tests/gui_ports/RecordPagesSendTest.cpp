#include "PortsTestSupport.h"
#include "engine/ComportManager.h"
#include "engine/PortEntry.h"
#include "facade/ComportOp.h"
#include "facade/SmsDataInfoOp.h"
#include "mobparse/MobileToken.h"
#include "modemsim/ModemSimulator.h"
#include "numbers/SettingMobileHeaderDlg.h"
#include "numbers/SharedMobileToken.h"
#include "pages/RecordFilterBar.h"
#include "pages/SmsFailSendQueuePage.h"
#include "pages/SmsSendedQueuePage.h"
#include "ports/ComportManangerPage.h"
#include "shell/CMainFrame.h"
#include "shell/SheetPageManager.h"
#include "skinkit/MessageBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

constexpr int kWait = 30000;
constexpr int kPort = 3;

int countOf(const std::string& condition) {
    return SmsDataInfoOp::getSingleton().getSmsDataCount(condition);
}

QStringList rowTexts(QTableWidget* list, int row) {
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts << list->item(row, c)->text();
    return texts;
}

QStringList captions(QTableWidget* list) {
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts << list->horizontalHeaderItem(c)->text();
    return texts;
}

} // namespace

// A real main frame with the port list, the sent and the failed pages, on a
// database whose port 3 is a simulated modem.
class RecordPagesSendTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sentAndFailedPagesShowTheSendingPortAndTheReasonInWords();
    void aTestMessageQueuedBehindTenThousandGoesOutNext();
    void anEditedCarrierPrefixAppliesAtOnce();

private:
    void startPort();
    void stopPort();
    template <typename Page> Page* showPage(int id) {
        frame_->pageManager()->activatePage(id);
        return dynamic_cast<Page*>(frame_->pageManager()->getPage(id));
    }

    std::unique_ptr<PortsWorkspace> workspace_;
    std::unique_ptr<ModemSim::ModemSimulator> modem_;
    std::unique_ptr<CMainFrame> frame_;
    ComportManangerPage* ports_ = nullptr;
};

void RecordPagesSendTest::init() {
    MessageBox::setAutoAnswer(true);
    workspace_ = std::make_unique<PortsWorkspace>();
    modem_ = std::make_unique<ModemSim::ModemSimulator>();
    PortsWorkspace::pointPortAt(kPort, modem_->devicePath());
    DataMag::ComPortData row;
    row.Index = kPort;
    row.Band = "115200";
    row.Speed = 100;
    QCOMPARE(ComportOp::getSingleton().saveComport(row), 1);

    const Engine::LinkTimings timings = shortTimings();
    const SheetPageTable table{
        {0, QStringLiteral("发送端口"),
         [timings] {
             auto page = std::make_unique<ComportManangerPage>(true);
             page->setLinkTimings(timings);
             return std::unique_ptr<SheetPage>(std::move(page));
         }},
        {3, QStringLiteral("成功队列"), [] { return std::make_unique<SmsSendedQueuePage>(false); }},
        {4, QStringLiteral("失败队列"),
         [] { return std::make_unique<SmsFailSendQueuePage>(false); }},
    };
    frame_ = std::make_unique<CMainFrame>(table);
    frame_->resize(1280, 800);
    frame_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    ports_ = dynamic_cast<ComportManangerPage*>(frame_->pageManager()->getPage(0));
    QVERIFY(ports_);
    QTRY_COMPARE_WITH_TIMEOUT(ports_->portList()->rowCount(), 1, kWait);
}

void RecordPagesSendTest::cleanup() {
    if (frame_)
        frame_->beginClosing();
    if (Engine::ComportManager* manager = Engine::ComportManager::getSingletonPtr())
        manager->stopAll();
    frame_.reset();
    modem_.reset();
    workspace_.reset();
    MessageBox::takeShownTexts();
    MessageBox::setAutoAnswer(false);
}

void RecordPagesSendTest::startPort() {
    frame_->pageManager()->activatePage(0);
    ports_->portList()->item(0, 0)->setCheckState(Qt::Checked);
    ports_->findChild<QPushButton*>(QStringLiteral("startChecked"))->click();
}

void RecordPagesSendTest::stopPort() {
    ports_->findChild<QPushButton*>(QStringLiteral("stopAll"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        !Engine::ComportManager::getSingleton().findPortEntry(kPort) ||
            Engine::ComportManager::getSingleton().findPortEntry(kPort)->runFlag.load() == 0,
        kWait);
}

void RecordPagesSendTest::sentAndFailedPagesShowTheSendingPortAndTheReasonInWords() {
    modem_->failSubmits(1, "+CMS ERROR: 38");
    std::vector<DataMag::PrestoreData> rows(2);
    rows[0].Mobile = "13800138000";
    rows[1].Mobile = "13800138001";
    SmsDataInfoOp::getSingleton().addPrestoreSmsDatas(rows, "hello");
    startPort();
    QTRY_COMPARE_WITH_TIMEOUT(countOf("DataType=3") + countOf("DataType=2"), 2, kWait);
    stopPort();

    auto* failed = showPage<SmsFailSendQueuePage>(4);
    QVERIFY(failed);
    QCOMPARE(captions(failed->list()),
             (QStringList{"发送者", "接收者", "信息内容", "提交时间", "发送时间", "发送次数",
                          "绑定端口", "发送端口", "失败原因"}));
    QTRY_COMPARE_WITH_TIMEOUT(failed->list()->rowCount(), 1, kWait);
    QStringList texts = rowTexts(failed->list(), 0);
    QCOMPARE(texts[6], QString("不限")); // queued for any port
    QCOMPARE(texts[7], QString("Com3"));
    QCOMPARE(texts[8], QString("网络故障(码 38)"));
    // The send time whole, and wide enough to read.
    QVERIFY(Common::DateTime::fromString(texts[4].toStdString()).has_value());
    QVERIFY(failed->list()->columnWidth(4) >=
            failed->list()->fontMetrics().horizontalAdvance(texts[4]));

    auto* sent = showPage<SmsSendedQueuePage>(3);
    QVERIFY(sent);
    QCOMPARE(captions(sent->list()),
             (QStringList{"发送者", "接收者", "信息内容", "提交时间", "发送时间", "发送次数",
                          "绑定端口", "发送端口", "送达状态"}));
    QTRY_COMPARE_WITH_TIMEOUT(sent->list()->rowCount(), 1, kWait);
    texts = rowTexts(sent->list(), 0);
    QCOMPARE(texts[6], QString("不限"));
    QCOMPARE(texts[7], QString("Com3"));

    // The port filter of these pages finds messages by the port that sent them.
    RecordFilterBar* bar = sent->filterBar();
    for (const auto& [port, rowsFound] : {std::pair{3, 1}, std::pair{5, 0}}) {
        bar->portBox()->setValue(port);
        bar->searchButton()->click();
        QCOMPARE(sent->list()->rowCount(), rowsFound);
    }

    const QString dir = qEnvironmentVariable("OSTREL_GRAB_DIR");
    if (!dir.isEmpty()) {
        frame_->resize(1920, 1080);
        QTest::qWait(100);
        QVERIFY(showPage<SmsFailSendQueuePage>(4)->grab().save(dir + "/failed-reasons.png"));
        bar->portBox()->setValue(0);
        bar->searchButton()->click();
        QVERIFY(showPage<SmsSendedQueuePage>(3)->grab().save(dir + "/sent-ports.png"));
    }
}

void RecordPagesSendTest::aTestMessageQueuedBehindTenThousandGoesOutNext() {
    std::vector<DataMag::PrestoreData> bulk(10000);
    for (std::size_t i = 0; i < bulk.size(); ++i)
        bulk[i].Mobile = std::to_string(13800000000LL + static_cast<long long>(i));
    SmsDataInfoOp::getSingleton().addPrestoreSmsDatas(bulk, "bulk");
    startPort();
    QTRY_VERIFY_WITH_TIMEOUT(countOf("DataType=3") >= 3, kWait);

    const int sentBefore = countOf("DataType=3");
    QCOMPARE(SmsDataInfoOp::getSingleton().addComportSmsDatas({"13900000000"}, "test", kPort), 1);
    QTRY_COMPARE_WITH_TIMEOUT(countOf("DataType=3 AND Mobile='13900000000'"), 1, kWait);
    stopPort();
    // Bulk messages that went out after it was queued: at most the one the
    // port held at that moment, and the one whose claim raced the insert.
    const int bulkAfter = countOf("DataType=3 AND Mobile<>'13900000000'") - sentBefore;
    QVERIFY2(bulkAfter <= 2, qPrintable(QString::number(bulkAfter)));
    QVERIFY(countOf("DataType=0") > 9000);
}

void RecordPagesSendTest::anEditedCarrierPrefixAppliesAtOnce() {
    const Mp::MobileToken& token = SharedMobileToken::get(nullptr);
    std::string number;
    QVERIFY(!token("16212345678", number));

    SettingMobileHeaderDlg dialog;
    dialog.initDialog();
    dialog.mobileBox()->setText(dialog.mobileBox()->text() + ",162");
    dialog.okButton()->click();
    // The recogniser everyone holds reads the new prefix, without a restart.
    QVERIFY(&SharedMobileToken::get(nullptr) == &token);
    QVERIFY(token("16212345678", number));
    QCOMPARE(number, std::string("16212345678"));
    QVERIFY(token("13800138000", number));
}

QTEST_MAIN(RecordPagesSendTest)
#include "RecordPagesSendTest.moc"
