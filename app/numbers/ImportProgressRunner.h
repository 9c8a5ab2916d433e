#pragma once

#include "numbers/NumberFileReader.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

class QEventLoop;
class QProgressDialog;
class QWidget;

// Runs an import on a worker thread while the window keeps painting. When
// it takes longer than the show delay, a progress dialog tells how many
// numbers were read so far and lets the operator cancel. run() returns when
// the import has ended; the worker is joined by then.
class ImportProgressRunner : public QObject {
    Q_OBJECT
public:
    using Result = NumberFileReader::Result;
    using Job = std::function<Result(const NumberFileReader::Progress&, std::stop_token)>;

    static constexpr int kDefaultShowDelayMs = 500;

    explicit ImportProgressRunner(QWidget* owner);
    ~ImportProgressRunner() override;

    void setShowDelay(int milliseconds) { showDelayMs_ = milliseconds; }
    Result run(Job job);
    bool isRunning() const { return running_; }
    // Asks the running import to stop; it keeps what it has read.
    void cancel();

    // The progress dialog while it is shown, else null.
    QProgressDialog* progressDialog() const;
    // "正在导入号码，已读取%1个号码".
    static QString progressText(int numbers);

signals:
    void progressShown();

private:
    void showProgress();
    void reportProgress(int numbers);

    QWidget* owner_;
    int showDelayMs_ = kDefaultShowDelayMs;
    bool running_ = false;
    QPointer<QProgressDialog> dialog_;
    QEventLoop* loop_ = nullptr;
    std::atomic<int> latest_{0};
    std::atomic<bool> updatePosted_{false};
    std::jthread worker_;
};
