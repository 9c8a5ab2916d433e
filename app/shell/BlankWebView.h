#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;

// The panel under the navigation tree: a short summary of the work, read
// again every few seconds — messages waiting, sent and failed, ports running.
class BlankWebView : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 3000;

    explicit BlankWebView(QWidget* parent = nullptr);

    // Reads the counts now.
    void refreshSummary();
    QString summaryText() const;

private:
    QLabel* summary_ = nullptr;
    QTimer timer_;
};
