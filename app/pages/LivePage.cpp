#include "pages/LivePage.h"

#include "skinkit/CTGroupBox.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

LivePage::LivePage(bool active, int templateId, const QString& groupCaption)
    : SheetPage(active), pageTemplate_(templateId) {
    group_ = new CTGroupBox(groupCaption, this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tree"));
    tree_->setColumnCount(1);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setItemsExpandable(false);
    tree_->setUniformRowHeights(true);
    tree_->setFrameShape(QFrame::StyledPanel);
    // The column follows its longest line, so long lines scroll sideways.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    group_->setObjectName(QStringLiteral("group"));

    // The group box and the tree share one cell: the box frames the tree.
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(18, 18, 18, 32);
    inner->addWidget(tree_);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(group_, 0, 0);
    grid->addLayout(inner, 0, 0);
}

SheetPage* LivePage::createPage(QWidget* parent) {
    return createPageWindow(parent, pageTemplate_);
}

void LivePage::resizePage(const QRect&) {
    // The layout follows the page's size.
}

int LivePage::entryCount() const {
    return tree_->topLevelItemCount();
}

QString LivePage::entryText(int index) const {
    const QTreeWidgetItem* item = tree_->topLevelItem(index);
    return item ? item->text(0) : QString();
}

void LivePage::addEntryText(const QString& text) {
    // The operator who scrolled up to read stays where he is; otherwise the
    // newest entry comes into view.
    QScrollBar* bar = tree_->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    // Full: the oldest entry makes room.
    while (tree_->topLevelItemCount() > kMaxEntries)
        delete tree_->takeTopLevelItem(0);
    tree_->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
    if (following)
        tree_->scrollToBottom();
}
