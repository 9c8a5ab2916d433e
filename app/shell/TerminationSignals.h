#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into an ordinary close of the program, so the port
// workers are stopped and joined exactly as when the operator closes the window.
// The signal handler only writes a byte to a pipe; the callback runs on the GUI
// thread. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    static void handleSignal(int signalNumber);
    void onReadable();

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};
