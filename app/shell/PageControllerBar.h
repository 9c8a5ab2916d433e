#pragma once

#include "shell/SheetPageTable.h"

#include <QTreeWidget>

class SheetPageManager;

// The navigation tree: one entry per page, in id order, each carrying its
// page id. Selecting an entry switches the right area to that page.
class PageControllerBar : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kTreeIcon = 327;
    static constexpr int kPageIdRole = Qt::UserRole;

    explicit PageControllerBar(const SheetPageTable& pages, QWidget* parent = nullptr);

    // The manager whose pages the entries switch between.
    void setPageManager(SheetPageManager* manager) { manager_ = manager; }

    // The entry of page id, or null.
    QTreeWidgetItem* entryForPage(int id) const;

private:
    void onSelectionChanged();

    SheetPageManager* manager_ = nullptr;
};
