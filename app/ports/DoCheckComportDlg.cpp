#include "ports/DoCheckComportDlg.h"

#include "ApplicationCore.h"
#include "facade/SystemSettingOp.h"
#include "ports/DialogUnits.h"
#include "shell/DatabaseCall.h"
#include "skinkit/CTransparentStatic.h"
#include "skinkit/MessageBox.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

DoCheckComportDlg::DoCheckComportDlg(QWidget* parent) : BaseSkinDialog(kTemplateId, parent) {
    setMinimumSize(DialogUnits::size(412, 261));

    auto* label = new CTransparentStatic(tr("检测端口"), this);
    label->setObjectName(QStringLiteral("caption"));

    results_ = new QTableWidget(0, 2, this);
    results_->setObjectName(QStringLiteral("results"));
    results_->setHorizontalHeaderLabels({tr("串口号"), tr("比特率")});
    results_->verticalHeader()->hide();
    results_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    results_->horizontalHeader()->setStretchLastSection(true);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    start_ = new QPushButton(tr("开始"), this);
    start_->setObjectName(QStringLiteral("start"));
    start_->setDefault(true);
    connect(start_, &QPushButton::clicked, this, &DoCheckComportDlg::startDetection);
    exit_ = new QPushButton(tr("退出"), this);
    exit_->setObjectName(QStringLiteral("exit"));
    exit_->setAutoDefault(false);
    connect(exit_, &QPushButton::clicked, this, &DoCheckComportDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addStretch(2);
    buttons->addWidget(exit_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DialogUnits::x(19), DialogUnits::y(15), DialogUnits::x(19),
                               DialogUnits::y(12));
    layout->addWidget(label);
    layout->addWidget(results_, 1);
    layout->addWidget(progress_);
    layout->addSpacing(DialogUnits::y(20));
    layout->addLayout(buttons);
}

DoCheckComportDlg::~DoCheckComportDlg() {
    cancel_.store(true);
    if (worker_.joinable())
        worker_.join();
}

bool DoCheckComportDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setShowGrid(true);
    results_->setColumnWidth(0, 500);
    setWindowTitle(tr("检测发送端口"));
    return true;
}

void DoCheckComportDlg::reject() {
    if (running_)
        return;
    BaseSkinDialog::reject();
}

void DoCheckComportDlg::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    BaseSkinDialog::closeEvent(event);
}

void DoCheckComportDlg::startDetection() {
    if (running_)
        return;
    if (ApplicationCore::getSingleton().isPortDetecting()) {
        MessageBox::information(this, tr("必须退出发送服务，才能进行端口检测!"));
        return;
    }
    MessageBox::information(this, tr("开始自动检测端口!"));
    // The previous worker has handed the dialog back already; it only has
    // to return.
    if (worker_.joinable())
        worker_.join();
    // Taken here rather than by the worker, so neither a second click nor a
    // close request slips in before the worker gets going.
    running_ = true;
    setButtonsEnabled(false);
    cancel_.store(false);
    worker_ = std::thread([this] { detectPortsWorker(); });
}

int DoCheckComportDlg::detectPortsWorker() {
    std::atomic_flag& detecting = ApplicationCore::getSingleton().portDetecting();
    if (detecting.test_and_set()) {
        runOnWindowThread([this] {
            running_ = false;
            setButtonsEnabled(true);
            MessageBox::information(this, tr("正在检测或正在发送数据，请停止任务后再检测"));
        });
        return 1;
    }
    runOnWindowThread([this] {
        results_->setRowCount(0);
        progress_->setRange(0, 100);
    });

    try {
        std::string range;
        callDatabase("reading TestComportRange", [&range] {
            range = SystemSettingOp::getSingleton().getItemValue("TestComportRange");
        });
        PortDetection detection(*this, timings_);
        detection.run(PortDetection::upperBound(range), cancel_);
    } catch (const std::exception& e) {
        // The flag and the buttons are handed back below whatever happened.
        Common::logMessage(std::string("port detection stopped: ") + e.what(),
                           Common::LogLevelError);
    }

    detecting.clear();
    runOnWindowThread([this] {
        running_ = false;
        setButtonsEnabled(true);
        emit detectionFinished();
        MessageBox::information(this, tr("检测结束，端口列表已更新。"));
    });
    return 0;
}

void DoCheckComportDlg::setButtonsEnabled(bool enabled) {
    start_->setEnabled(enabled);
    exit_->setEnabled(enabled);
}

void DoCheckComportDlg::runOnWindowThread(std::function<void()> call) {
    // A queued call whose dialog is gone is dropped by Qt; the destructor
    // joins the worker before the dialog goes.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void DoCheckComportDlg::setTitle(const std::string& title) {
    runOnWindowThread([this, text = QString::fromStdString(title)] { setWindowTitle(text); });
}

void DoCheckComportDlg::setProgress(int position) {
    runOnWindowThread([this, position] { progress_->setValue(position); });
}

void DoCheckComportDlg::addFoundRow(const std::string& portText, const std::string& rateText) {
    runOnWindowThread(
        [this, port = QString::fromStdString(portText), rate = QString::fromStdString(rateText)] {
            const int row = results_->rowCount();
            results_->insertRow(row);
            results_->setItem(row, 0, new QTableWidgetItem(port));
            results_->setItem(row, 1, new QTableWidgetItem(rate));
        });
}
