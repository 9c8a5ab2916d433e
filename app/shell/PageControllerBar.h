#pragma once

#include "shell/SheetPageTable.h"

#include <QTreeWidget>

// The navigation tree: one entry per page, in id order, each carrying its
// page id. Selecting an entry switches the right area to that page.
class PageControllerBar : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kTreeIcon = 327;
    static constexpr int kPageIdRole = Qt::UserRole;

    explicit PageControllerBar(const SheetPageTable& pages, QWidget* parent = nullptr);

    // The entry of page id, or null.
    QTreeWidgetItem* entryForPage(int id) const;

private:
    void onSelectionChanged();
};
