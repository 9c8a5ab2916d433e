#include "shell/BackgroundRunner.h"

#include "corekit/Log.h"
#include "recstore/CADOException.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <exception>

BackgroundRunner::BackgroundRunner(QWidget* owner) : QObject(owner), owner_(owner) {}

BackgroundRunner::~BackgroundRunner() = default; // the jthread joins a running call

bool BackgroundRunner::run(const QString& text, const std::string& what,
                           std::function<void()> job) {
    if (running_)
        return false;
    running_ = true;
    bool ok = true;
    QEventLoop loop;
    loop_ = &loop;
    QTimer delay;
    delay.setSingleShot(true);
    connect(&delay, &QTimer::timeout, this, [this, text] { showProgress(text); });

    worker_ = std::jthread([this, &ok, &what, job = std::move(job)] {
        try {
            job();
        } catch (const DataMag::CADOException& e) {
            Common::logMessage(what + " failed: " + e.getDescription(), Common::LogLevelError);
            ok = false;
        } catch (const std::exception& e) {
            Common::logMessage(what + " failed: " + e.what(), Common::LogLevelError);
            ok = false;
        }
        QMetaObject::invokeMethod(
            this, [this] { loop_->quit(); }, Qt::QueuedConnection);
    });
    // The owner takes no clicks meanwhile: before the dialog shows, a second
    // click would otherwise start a second action on the same rows.
    const bool wasEnabled = owner_ != nullptr && owner_->isEnabled();
    if (wasEnabled)
        owner_->setEnabled(false);
    delay.start(showDelayMs_);
    loop.exec();
    worker_.join();
    if (wasEnabled)
        owner_->setEnabled(true);

    loop_ = nullptr;
    running_ = false;
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    return ok;
}

void BackgroundRunner::showProgress(const QString& text) {
    if (!running_ || dialog_)
        return;
    // One statement does the work: the bar moves without a share to show.
    dialog_ = new QProgressDialog(text, QString(), 0, 0, owner_);
    dialog_->setObjectName(QStringLiteral("backgroundProgress"));
    dialog_->setWindowTitle(QCoreApplication::translate("BackgroundRunner", "请稍候"));
    dialog_->setCancelButton(nullptr);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->show();
    emit progressShown();
}

QProgressDialog* BackgroundRunner::progressDialog() const {
    return dialog_;
}
