#include "ports/ComportConfigDlg.h"

#include "engine/PortEntry.h"
#include "facade/ComportOp.h"
#include "ports/DecimalText.h"
#include "ports/DialogUnits.h"
#include "shell/DatabaseCall.h"
#include "skinkit/CTransparentStatic.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}
QString number(int value) {
    return QString::fromStdString(DecimalText::fromInt(value));
}
int toInt(const QString& text) {
    return DecimalText::toInt(text.toStdString());
}
QString controlName(int id) {
    return QString::number(id);
}

} // namespace

ComportConfigDlg::ComportConfigDlg(Engine::PortEntry* entry, QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent), entry_(entry) {
    setFixedSize(DialogUnits::size(367, 200));
    buildControls();
}

void ComportConfigDlg::buildControls() {
    addLabel(1022, QStringLiteral("发送状态"), DialogUnits::rect(16, 24, 40, 11));
    runState_ = new QComboBox(this);
    runState_->setObjectName(controlName(IdRunState));
    runState_->setEditable(true);
    // Typed text never becomes a new item; the run flag is always 0 or 1.
    runState_->setInsertPolicy(QComboBox::NoInsert);
    runState_->setGeometry(DialogUnits::rect(59, 22, 100, 14));

    addLabel(1024, QStringLiteral("波特率"), DialogUnits::rect(17, 48, 34, 12));
    band_ = addEdit(IdBand, DialogUnits::rect(59, 45, 97, 14));
    band_->setReadOnly(true);

    addLabel(1023, QStringLiteral("发送速度"), DialogUnits::rect(18, 74, 36, 13));
    speed_ = addEdit(IdSpeed, DialogUnits::rect(59, 71, 63, 13));
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    speed_->setValidator(digits);
    addLabel(1027, QStringLiteral("条/小时"), DialogUnits::rect(126, 73, 30, 12));

    addLabel(1025, QStringLiteral("成功条数"), DialogUnits::rect(18, 96, 36, 11));
    successCount_ = addEdit(IdSuccessCount, DialogUnits::rect(58, 93, 99, 13));
    successCount_->setReadOnly(true);
    auto* resetSuccess = new QPushButton(QStringLiteral("重置"), this);
    resetSuccess->setObjectName(controlName(IdResetSuccess));
    resetSuccess->setGeometry(DialogUnits::rect(158, 94, 23, 12));
    resetSuccess->setAutoDefault(false);
    connect(resetSuccess, &QPushButton::clicked, this, &ComportConfigDlg::resetSuccessCount);

    addLabel(1026, QStringLiteral("失败条数"), DialogUnits::rect(18, 114, 36, 11));
    failCount_ = addEdit(IdFailCount, DialogUnits::rect(58, 111, 99, 13));
    failCount_->setReadOnly(true);
    auto* resetFail = new QPushButton(QStringLiteral("重置"), this);
    resetFail->setObjectName(controlName(IdResetFail));
    resetFail->setGeometry(DialogUnits::rect(158, 111, 23, 13));
    resetFail->setAutoDefault(false);
    connect(resetFail, &QPushButton::clicked, this, &ComportConfigDlg::resetFailCount);

    addLabel(1028, QStringLiteral("端口号"), DialogUnits::rect(197, 24, 30, 11));
    portName_ = addEdit(IdPortName, DialogUnits::rect(237, 21, 101, 14));
    portName_->setReadOnly(true);

    addLabel(1029, QStringLiteral("绑定用户"), DialogUnits::rect(195, 47, 37, 11), false);
    userId_ = addEdit(IdUserId, DialogUnits::rect(237, 43, 101, 14));
    userId_->setEnabled(false);
    addLabel(1030, QStringLiteral("对应号码"), DialogUnits::rect(196, 69, 33, 11), false);
    mobileNo_ = addEdit(IdMobileNo, DialogUnits::rect(237, 67, 102, 14));
    mobileNo_->setEnabled(false);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(controlName(1));
    ok->setGeometry(DialogUnits::rect(113, 140, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ComportConfigDlg::accept);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(controlName(2));
    cancel->setGeometry(DialogUnits::rect(212, 140, 50, 14));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ComportConfigDlg::reject);
}

QLineEdit* ComportConfigDlg::addEdit(int id, const QRect& geometry) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(controlName(id));
    edit->setGeometry(geometry);
    return edit;
}

void ComportConfigDlg::addLabel(int id, const QString& text, const QRect& geometry, bool enabled) {
    auto* label = new CTransparentStatic(text, this);
    label->setObjectName(controlName(id));
    label->setGeometry(geometry);
    label->setEnabled(enabled);
}

bool ComportConfigDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    runState_->addItem(QStringLiteral("停止"));
    runState_->addItem(QStringLiteral("发送"));
    runState_->setCurrentIndex(entry_->runFlag.load() != 0 ? 1 : 0);
    texts_.band = fromStd(entry_->band());
    texts_.speed = number(entry_->speed.load());
    texts_.successCount = number(entry_->successCount.load());
    texts_.failCount = number(entry_->failCount.load());
    texts_.mobileNo = fromStd(entry_->mobileNo());
    texts_.userId = fromStd(entry_->userId());
    texts_.portName = QStringLiteral("Com%1端口").arg(entry_->portNumber);
    pushTexts();
    return true;
}

void ComportConfigDlg::accept() {
    readTexts();
    entry_->runFlag.store(selectedRunFlag());
    entry_->setBand(texts_.band.toStdString());
    const int speed = toInt(texts_.speed);
    entry_->speed.store(speed > 0 ? speed : kDefaultSpeed);
    // The counter boxes are read-only: they differ from the entry only after
    // a reset. Writing them back otherwise would undo what the port counted
    // while the dialog was open.
    if (successReset_)
        entry_->successCount.store(toInt(texts_.successCount));
    if (failReset_)
        entry_->failCount.store(toInt(texts_.failCount));
    entry_->setMobileNo(texts_.mobileNo.toStdString());
    entry_->setUserId(texts_.userId.toStdString());
    BaseSkinDialog::accept();
}

int ComportConfigDlg::selectedRunFlag() const {
    // Text typed into the edit field that names no item counts as stopped.
    const int index = runState_->findText(runState_->currentText());
    return index == 1 ? 1 : 0;
}

void ComportConfigDlg::resetSuccessCount() {
    const int port = entry_->portNumber;
    callDatabase("clearing the success count of Com" + std::to_string(port),
                 [port] { ComportOp::getSingleton().clearSuccessCount(port); });
    successReset_ = true;
    texts_.successCount = QStringLiteral("0");
    pushTexts();
}

void ComportConfigDlg::resetFailCount() {
    const int port = entry_->portNumber;
    callDatabase("clearing the fail count of Com" + std::to_string(port),
                 [port] { ComportOp::getSingleton().clearFailCount(port); });
    failReset_ = true;
    texts_.failCount = QStringLiteral("0");
    pushTexts();
}

void ComportConfigDlg::pushTexts() {
    band_->setText(texts_.band);
    speed_->setText(texts_.speed);
    successCount_->setText(texts_.successCount);
    failCount_->setText(texts_.failCount);
    userId_->setText(texts_.userId);
    mobileNo_->setText(texts_.mobileNo);
    portName_->setText(texts_.portName);
}

void ComportConfigDlg::readTexts() {
    texts_.band = band_->text();
    texts_.speed = speed_->text();
    texts_.successCount = successCount_->text();
    texts_.failCount = failCount_->text();
    texts_.userId = userId_->text();
    texts_.mobileNo = mobileNo_->text();
    texts_.portName = portName_->text();
}
