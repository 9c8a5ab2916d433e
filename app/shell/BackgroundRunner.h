#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <thread>

class QEventLoop;
class QProgressDialog;
class QWidget;

// Runs one long database call (a dispatch of a million numbers, a big count)
// on a worker thread that the runner owns, while the window keeps painting
// in a local event loop. When the call takes longer than the show delay, a
// progress dialog, modal to the window, says what is being done until it
// ends. The call itself is plain C++ and touches no widget.
class BackgroundRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultShowDelayMs = 500;

    explicit BackgroundRunner(QWidget* owner);
    ~BackgroundRunner() override;

    void setShowDelay(int milliseconds) { showDelayMs_ = milliseconds; }
    // Runs job on the worker and returns when it has ended (the worker is
    // joined by then). False when job threw; the exception is logged with what.
    bool run(const QString& text, const std::string& what, std::function<void()> job);
    bool isRunning() const { return running_; }

    // The progress dialog while it is shown, else null.
    QProgressDialog* progressDialog() const;

signals:
    void progressShown();

private:
    void showProgress(const QString& text);

    QWidget* owner_;
    int showDelayMs_ = kDefaultShowDelayMs;
    bool running_ = false;
    QPointer<QProgressDialog> dialog_;
    QEventLoop* loop_ = nullptr;
    std::jthread worker_;
};
