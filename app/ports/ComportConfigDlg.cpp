/*
 * Lets the operator edit one port's settings in a form and writes them into the port entry when OK
 * is pressed. Values go from the entry into texts_ and on into the boxes when the dialog opens,
 * and back along the same path in accept(). The constructor only creates the controls;
 * onInitDialog() fills them, so the auto-start wish has to be set before that runs. The device
 * path and the auto-start choice are not written to the entry: they stay in members that the
 * caller reads after OK.
 */
#include "ports/ComportConfigDlg.h"

#include "engine/PortEntry.h"
#include "engine/SerialPort.h"
#include "facade/ComportOp.h"
#include "ports/DecimalText.h"
#include "ports/DialogUnits.h"
#include "ports/SerialDeviceList.h"
#include "shell/DatabaseCall.h"
#include "skinkit/CTransparentStatic.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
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
// Reverse of number(), so the speed and the counters are formatted and parsed by the same helper
// pair.
int toInt(const QString& text) {
    return DecimalText::toInt(text.toStdString());
}

} // namespace

ComportConfigDlg::ComportConfigDlg(Engine::PortEntry* entry, QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent), entry_(entry) {
    // The template's size is the smallest; larger fonts make the dialog grow.
    setMinimumSize(DialogUnits::size(367, 200));
    buildControls();
}

void ComportConfigDlg::buildControls() {
    runState_ = new QComboBox(this);
    runState_->setObjectName(QStringLiteral("runState"));
    // Editable means the text can differ from both items, which is why selectedRunFlag() goes by
    // the text and not by the current index.
    runState_->setEditable(true);
    // Typed text never becomes a new item; the run flag is always 0 or 1.
    runState_->setInsertPolicy(QComboBox::NoInsert);

    band_ = addEdit(QStringLiteral("band"));
    band_->setReadOnly(true);
    speed_ = addEdit(QStringLiteral("speed"));
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // The pattern also accepts an empty box and sets no upper limit. A blank or zero speed
    // therefore reaches accept(), which has to deal with it.
    speed_->setValidator(digits);
    successCount_ = addEdit(QStringLiteral("successCount"));
    successCount_->setReadOnly(true);
    failCount_ = addEdit(QStringLiteral("failCount"));
    failCount_->setReadOnly(true);
    portName_ = addEdit(QStringLiteral("portName"));
    portName_->setReadOnly(true);
    userId_ = addEdit(QStringLiteral("userId"));
    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("device"));
    device_->setEditable(true);
    device_->setInsertPolicy(QComboBox::NoInsert);
    device_->setMinimumContentsLength(18);
    // The width follows the 18 characters above, not the longest item, so a long device path in
    // the list does not widen the dialog.
    device_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    autoStart_ = new QCheckBox(tr("自动启动"), this);
    autoStart_->setObjectName(QStringLiteral("autoStart"));
    autoStart_->setToolTip(tr("程序启动时自动启动这个端口"));
    device_->setToolTip(tr("/dev/serial/by-id 下的名字在重新插拔后不变"));
    mobileNo_ = addEdit(QStringLiteral("mobileNo"));

    auto* resetSuccess = addButton(QStringLiteral("resetSuccess"), tr("重置"));
    connect(resetSuccess, &QPushButton::clicked, this, &ComportConfigDlg::resetSuccessCount);
    auto* resetFail = addButton(QStringLiteral("resetFail"), tr("重置"));
    connect(resetFail, &QPushButton::clicked, this, &ComportConfigDlg::resetFailCount);

    // Two columns of captions and boxes, as the template arranges them.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(DialogUnits::x(6));
    grid->setVerticalSpacing(DialogUnits::y(6));
    grid->addWidget(addLabel(QStringLiteral("runStateLabel"), tr("发送状态")), 0, 0);
    // Spans two columns, because column 2 holds the unit or a reset button in the speed and
    // counter rows.
    grid->addWidget(runState_, 0, 1, 1, 2);
    grid->addWidget(addLabel(QStringLiteral("bandLabel"), tr("波特率")), 1, 0);
    grid->addWidget(band_, 1, 1, 1, 2);
    grid->addWidget(addLabel(QStringLiteral("speedLabel"), tr("发送速度")), 2, 0);
    grid->addWidget(speed_, 2, 1);
    grid->addWidget(addLabel(QStringLiteral("speedUnit"), tr("条/小时")), 2, 2);
    grid->addWidget(addLabel(QStringLiteral("successLabel"), tr("成功条数")), 3, 0);
    grid->addWidget(successCount_, 3, 1);
    grid->addWidget(resetSuccess, 3, 2);
    grid->addWidget(addLabel(QStringLiteral("failLabel"), tr("失败条数")), 4, 0);
    grid->addWidget(failCount_, 4, 1);
    grid->addWidget(resetFail, 4, 2);
    // Column 3 holds no widget; its minimum width is the gap between the left and right halves.
    grid->setColumnMinimumWidth(3, DialogUnits::x(12));
    grid->addWidget(addLabel(QStringLiteral("portNameLabel"), tr("端口号")), 0, 4);
    grid->addWidget(portName_, 0, 5);
    grid->addWidget(addLabel(QStringLiteral("userIdLabel"), tr("绑定用户")), 1, 4);
    grid->addWidget(userId_, 1, 5);
    grid->addWidget(addLabel(QStringLiteral("mobileNoLabel"), tr("对应号码")), 2, 4);
    grid->addWidget(mobileNo_, 2, 5);
    grid->addWidget(addLabel(QStringLiteral("deviceLabel"), tr("设备")), 3, 4);
    grid->addWidget(device_, 3, 5);
    grid->addWidget(autoStart_, 4, 4, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(5, 1);

    auto* ok = addButton(QStringLiteral("ok"), tr("确定"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ComportConfigDlg::accept);
    auto* cancel = addButton(QStringLiteral("cancel"), tr("取消"));
    connect(cancel, &QPushButton::clicked, this, &ComportConfigDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DialogUnits::x(16), DialogUnits::y(20), DialogUnits::x(16),
                               DialogUnits::y(12));
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

QLineEdit* ComportConfigDlg::addEdit(const QString& name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    return edit;
}

QPushButton* ComportConfigDlg::addButton(const QString& name, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would press the
    // focused one, for instance a reset. With this off, Enter goes to the button marked as
    // default, which is OK.
    button->setAutoDefault(false);
    return button;
}

QWidget* ComportConfigDlg::addLabel(const QString& name, const QString& text) {
    auto* label = new CTransparentStatic(text, this);
    label->setObjectName(name);
    return label;
}

bool ComportConfigDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    setWindowTitle(tr("Com%1端口设置").arg(entry_->portNumber));
    // The item order is fixed by the run flag: index 0 is stopped and index 1 is sending.
    // selectedRunFlag() relies on the same order.
    runState_->addItem(tr("停止"));
    runState_->addItem(tr("发送"));
    // A nonzero flag of whatever value selects index 1, so a flag of 2 would come back from OK as
    // 1.
    runState_->setCurrentIndex(entry_->runFlag.load() != 0 ? 1 : 0);
    texts_.band = fromStd(entry_->band());
    texts_.speed = number(entry_->speed.load());
    texts_.successCount = number(entry_->successCount.load());
    texts_.failCount = number(entry_->failCount.load());
    texts_.mobileNo = fromStd(entry_->mobileNo());
    texts_.userId = fromStd(entry_->userId());
    texts_.portName = tr("Com%1端口").arg(entry_->portNumber);
    // Has to follow the assignments above, since it overwrites all seven text boxes from texts_.
    pushTexts();
    const int port = entry_->portNumber;
    // Filled through a reference and used right after the call; it stays empty if the lookup
    // delivers nothing.
    std::string device;
    callDatabase("looking up the device of Com" + std::to_string(port),
                 [&device, port] { device = Engine::SerialPort::devicePathFor(port); });
    for (const QString& found : SerialDeviceList::find())
        device_->addItem(found);
    // The box takes this path even when the search did not find it, for example while the device
    // is unplugged. The found devices are just choices in the list.
    device_->setCurrentText(QString::fromStdString(device));
    devicePath_ = QString::fromStdString(device);
    // A tick already in the box is kept; autoStartWanted_ can add one but does not remove one.
    autoStart_->setChecked(autoStart_->isChecked() || autoStartWanted_);
    return true;
}

void ComportConfigDlg::accept() {
    // Comes first because the writes below take their values from texts_, not from the boxes.
    readTexts();
    devicePath_ = device_->currentText().trimmed();
    autoStartWanted_ = autoStart_->isChecked();
    entry_->runFlag.store(selectedRunFlag());
    entry_->setBand(texts_.band.toStdString());
    const int speed = toInt(texts_.speed);
    // A speed of 0 is stored as kDefaultSpeed, 100, while 250 is stored as it is.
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
    // Closing comes last, so the entry and the members read by the caller are complete when exec()
    // returns.
    BaseSkinDialog::accept();
}

int ComportConfigDlg::selectedRunFlag() const {
    // Text typed into the edit field that names no item counts as stopped.
    const int index = runState_->findText(runState_->currentText());
    // findText() gives -1 for text that matches no item, so -1 and 0 both become 0 and an exact
    // "发送" becomes 1.
    return index == 1 ? 1 : 0;
}

void ComportConfigDlg::resetSuccessCount() {
    const int port = entry_->portNumber;
    callDatabase("clearing the success count of Com" + std::to_string(port),
                 [port] { ComportOp::getSingleton().clearSuccessCount(port); });
    // Tells accept() to write the zero into the entry; until then just the database and the box
    // have changed.
    successReset_ = true;
    texts_.successCount = QStringLiteral("0");
    // Refreshes all the text boxes, so a speed typed but not yet confirmed goes back to its stored
    // text as well.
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

// The run state, the device and the auto-start box are not part of Texts, so they keep what the
// operator chose when a reset calls this.
void ComportConfigDlg::pushTexts() {
    band_->setText(texts_.band);
    speed_->setText(texts_.speed);
    successCount_->setText(texts_.successCount);
    failCount_->setText(texts_.failCount);
    userId_->setText(texts_.userId);
    mobileNo_->setText(texts_.mobileNo);
    portName_->setText(texts_.portName);
}

// Read-only boxes are read too. Their text is what pushTexts() put there, so the band passes
// through accept() unchanged.
void ComportConfigDlg::readTexts() {
    texts_.band = band_->text();
    texts_.speed = speed_->text();
    texts_.successCount = successCount_->text();
    texts_.failCount = failCount_->text();
    texts_.userId = userId_->text();
    texts_.mobileNo = mobileNo_->text();
    texts_.portName = portName_->text();
}
