#include "numbers/ImportProgressRunner.h"

#include "corekit/Log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <exception>

ImportProgressRunner::ImportProgressRunner(QWidget* owner) : QObject(owner), owner_(owner) {}

ImportProgressRunner::~ImportProgressRunner() {
    // The jthread asks the worker to stop and joins it.
    cancel();
}

QString ImportProgressRunner::progressText(int numbers) {
    return QCoreApplication::translate("ImportProgressRunner", "正在导入号码，已读取%1个号码")
        .arg(numbers);
}

void ImportProgressRunner::cancel() {
    worker_.request_stop();
}

ImportProgressRunner::Result ImportProgressRunner::run(Job job) {
    if (running_)
        return {};
    running_ = true;
    latest_ = 0;
    Result result;
    QEventLoop loop;
    loop_ = &loop;
    QTimer delay;
    delay.setSingleShot(true);
    connect(&delay, &QTimer::timeout, this, &ImportProgressRunner::showProgress);

    const NumberFileReader::Progress progress = [this](int numbers) { reportProgress(numbers); };
    worker_ = std::jthread([this, &result, job = std::move(job), progress](std::stop_token stop) {
        try {
            result = job(progress, stop);
        } catch (const std::exception& e) {
            Common::logMessage(std::string("import stopped: ") + e.what(), Common::LogLevelError);
            result.failed = true;
        }
        QMetaObject::invokeMethod(
            this, [this] { loop_->quit(); }, Qt::QueuedConnection);
    });
    delay.start(showDelayMs_);
    loop.exec();
    worker_.join();

    loop_ = nullptr;
    running_ = false;
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    return result;
}

void ImportProgressRunner::reportProgress(int numbers) {
    // Called on the worker: keep only the latest figure and at most one
    // update waiting in the window's queue.
    latest_ = numbers;
    if (updatePosted_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            updatePosted_ = false;
            if (dialog_)
                dialog_->setLabelText(progressText(latest_));
        },
        Qt::QueuedConnection);
}

void ImportProgressRunner::showProgress() {
    if (!running_ || dialog_)
        return;
    dialog_ = new QProgressDialog(progressText(latest_),
                                  QCoreApplication::translate("ImportProgressRunner", "取消"), 0, 0,
                                  owner_);
    dialog_->setWindowTitle(QCoreApplication::translate("ImportProgressRunner", "导入号码"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    connect(dialog_, &QProgressDialog::canceled, this, &ImportProgressRunner::cancel);
    dialog_->show();
    emit progressShown();
}

QProgressDialog* ImportProgressRunner::progressDialog() const {
    return dialog_;
}
