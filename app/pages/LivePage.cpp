#include "pages/LivePage.h"

#include "skinkit/CTGroupBox.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

LivePage::LivePage(bool active, int templateId, const QString& groupCaption)
    : SheetPage(active), pageTemplate_(templateId) {
    group_ = new CTGroupBox(groupCaption, this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tree"));
    tree_->setColumnCount(3);
    tree_->setHeaderLabels({tr("时间"), tr("端口"), tr("内容")});
    tree_->setRootIsDecorated(false);
    tree_->setItemsExpandable(false);
    tree_->setUniformRowHeights(true);
    tree_->setFrameShape(QFrame::StyledPanel);
    // Time and port keep their width; the text column follows its longest
    // line, so long lines scroll sideways.
    QHeaderView* header = tree_->header();
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QFontMetrics metrics(tree_->font());
    header->setSectionResizeMode(TimeColumn, QHeaderView::Fixed);
    header->resizeSection(TimeColumn,
                          metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
    header->setSectionResizeMode(PortColumn, QHeaderView::Fixed);
    header->resizeSection(PortColumn, std::max(metrics.horizontalAdvance(QStringLiteral("Com000")),
                                               metrics.horizontalAdvance(tr("端口"))) +
                                          16);
    header->setSectionResizeMode(TextColumn, QHeaderView::ResizeToContents);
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

QString LivePage::column(int index, Column which) const {
    const QTreeWidgetItem* item = tree_->topLevelItem(index);
    return item ? item->text(which) : QString();
}

QString LivePage::entryText(int index) const {
    return column(index, TextColumn);
}

QString LivePage::entryTime(int index) const {
    return column(index, TimeColumn);
}

QString LivePage::entryPort(int index) const {
    return column(index, PortColumn);
}

QString LivePage::portText(int port) {
    return port > 0 ? QStringLiteral("Com%1").arg(port) : QString();
}

void LivePage::addEntry(const Common::DateTime& time, const QString& port, const QString& text) {
    // The operator who scrolled up to read stays where he is; otherwise the
    // newest entry comes into view.
    QScrollBar* bar = tree_->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    // Full: the oldest entry makes room.
    while (tree_->topLevelItemCount() > kMaxEntries)
        delete tree_->takeTopLevelItem(0);
    // A record without its time (the zero date of an empty record) shows when it came.
    const Common::DateTime shown =
        time.isValid() && time.year() > 1899 ? time : Common::DateTime::now();
    tree_->addTopLevelItem(
        new QTreeWidgetItem(QStringList{QString::fromStdString(shown.toString()), port, text}));
    if (following)
        tree_->scrollToBottom();
}
