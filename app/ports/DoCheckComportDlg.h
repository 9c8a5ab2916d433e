#pragma once

#include "ports/PortDetection.h"
#include "ports/PortDetectionObserver.h"
#include "skinkit/BaseSkinDialog.h"

#include <atomic>
#include <functional>
#include <thread>

class QProgressBar;
class QPushButton;
class QTableWidget;

// Finds the serial ports that hold a modem and writes them to the ComPort
// table. The probing runs on a worker thread that the dialog owns; the worker
// touches the window only through calls queued onto the dialog's thread.
// While a run is in progress the dialog cannot be closed.
class DoCheckComportDlg : public BaseSkinDialog, private PortDetectionObserver {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 325;

    explicit DoCheckComportDlg(QWidget* parent = nullptr);
    // Asks a running worker to stop after its current probe and joins it.
    ~DoCheckComportDlg() override;

    void setTimings(PortDetectionTimings timings) { timings_ = timings; }
    // True from the start of a run until the worker has handed the dialog back.
    bool isDetecting() const { return running_; }

    void reject() override;

signals:
    // A run has ended and written the ComPort table (on the dialog's thread).
    void detectionFinished();

protected:
    bool onInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startDetection();
    // The worker's procedure: 1 when another run holds the detection flag.
    int detectPortsWorker();
    void setButtonsEnabled(bool enabled);
    void runOnWindowThread(std::function<void()> call);

    // PortDetectionObserver, called on the worker thread.
    void setTitle(const std::string& title) override;
    void setProgress(int position) override;
    void addFoundRow(const std::string& portText, const std::string& rateText) override;

    PortDetectionTimings timings_;
    QTableWidget* results_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* exit_ = nullptr;
    bool running_ = false; // window thread only
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};
