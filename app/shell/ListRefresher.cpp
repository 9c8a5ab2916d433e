#include "shell/ListRefresher.h"

#include "shell/DataView.h"
#include "shell/SheetPage.h"
#include "shell/SheetPageManager.h"

ListRefresher::ListRefresher(const SheetPageManager* manager, QObject* parent)
    : QObject(parent), manager_(manager) {
    timer_.setSingleShot(true);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ListRefresher::refreshNow);
}

void ListRefresher::refreshNow() {
    timer_.stop();
    if (manager_ == nullptr)
        return;
    SheetPage* page = manager_->getCurrentPage();
    if (auto* view = dynamic_cast<DataView*>(page); view && page->isPageCreated())
        view->refreshData();
}

void ListRefresher::refreshSoon() {
    if (!timer_.isActive())
        timer_.start();
}
