#pragma once

#include <QObject>
#include <QTimer>

class SheetPageManager;

// Keeps the shown list page current while the program changes its tables:
// refreshNow after an operator's action, refreshSoon for the engine's steady
// stream of sends and failures, which reloads at most once a second.
class ListRefresher : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;

    // manager is not owned and may be null (nothing to refresh).
    explicit ListRefresher(const SheetPageManager* manager, QObject* parent = nullptr);

    void refreshNow();
    void refreshSoon();

private:
    const SheetPageManager* manager_;
    QTimer timer_;
};
