#include "shell/PageControllerBar.h"

#include "shell/SheetPageManager.h"
#include "skinkit/SkinResource.h"

PageControllerBar::PageControllerBar(const SheetPageTable& pages, QWidget* parent)
    : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setFrameShape(QFrame::StyledPanel);

    const QIcon icon = SkinResource::icon(kTreeIcon);
    for (const SheetPageSlot& slot : pages) {
        auto* item = new QTreeWidgetItem(this, QStringList{slot.treeText});
        item->setIcon(0, icon);
        item->setData(0, kPageIdRole, slot.id);
    }
    // No entry is selected at start; page 0 shows without one.
    clearSelection();
    connect(this, &QTreeWidget::itemSelectionChanged, this, &PageControllerBar::onSelectionChanged);
}

QTreeWidgetItem* PageControllerBar::entryForPage(int id) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (item->data(0, kPageIdRole).toInt() == id)
            return item;
    }
    return nullptr;
}

void PageControllerBar::onSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    if (manager_)
        manager_->activatePage(selected.front()->data(0, kPageIdRole).toInt());
}
