#include "pages/RecordPager.h"

#include "shell/ReportList.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QTableWidget>
#include <algorithm>
#include <utility>

// The selector's entries, one per page, made when the selector shows them: a
// table of a million rows has thousands of pages, and a list of that many
// items would cost more than reading the page itself.
class PageListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setPageCount(int pages) {
        beginResetModel();
        pages_ = pages;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : pages_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= pages_)
            return {};
        if (role == Qt::DisplayRole)
            return RecordPager::pageLabel(index.row(), pages_);
        if (role == Qt::UserRole)
            return index.row();
        return {};
    }

private:
    int pages_ = 0;
};

RecordPager::RecordPager(QTableWidget* list, QComboBox* selector, int pageSize, std::string filter,
                         CountQuery count, PageQuery page, QObject* parent)
    : QObject(parent), list_(list), selector_(selector), pageList_(new PageListModel(selector)),
      pageSize_(pageSize > 0 ? pageSize : 1), filter_(std::move(filter)), count_(std::move(count)),
      page_(std::move(page)) {
    selector_->setModel(pageList_);
    // The width comes from the longest label there could be, not from every entry.
    selector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    selector_->setMinimumContentsLength(pageLabel(99998, 99999).size());
    if (auto* view = qobject_cast<QListView*>(selector_->view()))
        view->setUniformItemSizes(true);
}

QString RecordPager::pageLabel(int page, int pages) {
    return tr("第%1页/共%2页").arg(page + 1).arg(pages);
}

void RecordPager::setupList(const std::vector<PagerColumn>& columns) {
    list_->setColumnCount(static_cast<int>(columns.size()));
    QStringList captions;
    for (const auto& column : columns)
        captions << column.caption;
    list_->setHorizontalHeaderLabels(captions);
    ReportList::applyStyle(*list_);
    const QFontMetrics metrics(list_->font());
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const PagerColumn& column = columns[static_cast<std::size_t>(i)];
        const int fit = column.widest.isEmpty() ? 0 : metrics.horizontalAdvance(column.widest) + 16;
        list_->setColumnWidth(i, std::max(column.width, fit));
    }
    list_->horizontalHeader()->setStretchLastSection(false);
    currentPage_ = 0;
}

DataMag::SqlCondition RecordPager::condition() const {
    if (!filtered_)
        return {filter_, {}};
    return DataMag::buildFilterCondition(recordFilter_, filtered_->columns, filter_);
}

void RecordPager::rebuildPageList() {
    const int total = filtered_ ? (filtered_->count ? filtered_->count(condition()) : 0)
                                : (count_ ? count_(filter_) : 0);
    const int pages = total > 0 ? (total + pageSize_ - 1) / pageSize_ : 0;
    rowTotal_ = total;
    pageCount_ = pages;
    if (currentPage_ >= pages)
        currentPage_ = pages - 1;
    if (currentPage_ < 0)
        currentPage_ = 0;
    const QSignalBlocker block(selector_);
    pageList_->setPageCount(pages);
    selector_->setCurrentIndex(-1);
}

void RecordPager::loadPage() {
    // Drawing waits until the whole page is in.
    list_->setUpdatesEnabled(false);
    list_->setRowCount(0);
    std::vector<PagerRow> rows;
    if (filtered_ && filtered_->page)
        rows = filtered_->page(condition(), currentPage_);
    else if (!filtered_ && page_)
        rows = page_(filter_, currentPage_);
    list_->setRowCount(static_cast<int>(rows.size()));
    const int columns = list_->columnCount();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const PagerRow& row = rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(c < row.texts.size() ? row.texts[c] : QString());
            if (c == 0) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
                item->setData(Qt::UserRole, row.id);
            }
            list_->setItem(r, c, item);
        }
    }
    // A column only widens, to show its longest text (full times) whole.
    for (int c = 0; c < columns; ++c) {
        const int before = list_->columnWidth(c);
        list_->resizeColumnToContents(c);
        list_->setColumnWidth(c, std::max(before, list_->columnWidth(c)));
    }
    list_->setUpdatesEnabled(true);
    announce();
}

void RecordPager::announce() {
    emit pageShown(rowTotal_, currentPage_, pageCount_);
}

void RecordPager::takeSelectedPage() {
    const QVariant data = selector_->currentData();
    currentPage_ = data.isValid() ? data.toInt() : 0;
}

void RecordPager::showPreviousPage() {
    const int index = selector_->currentIndex();
    if (index <= 0)
        return;
    selector_->setCurrentIndex(index - 1);
    takeSelectedPage();
    loadPage();
}

void RecordPager::showNextPage() {
    const int index = selector_->currentIndex();
    if (index >= selector_->count() - 1)
        return;
    selector_->setCurrentIndex(index + 1);
    takeSelectedPage();
    loadPage();
}

void RecordPager::showChosenPage() {
    takeSelectedPage();
    loadPage();
}

void RecordPager::showFirstPage() {
    rebuildPageList();
    selector_->setCurrentIndex(selector_->count() > 0 ? 0 : -1);
    takeSelectedPage();
    loadPage();
}

void RecordPager::showCurrentPage() {
    rebuildPageList();
    selector_->setCurrentIndex(currentPage_ < selector_->count() ? currentPage_ : -1);
    loadPage();
}

void RecordPager::showPage(int index) {
    if (index < 0 || index >= selector_->count())
        return;
    selector_->setCurrentIndex(index);
    takeSelectedPage();
    loadPage();
}

void RecordPager::checkAllRows() {
    for (int r = 0; r < list_->rowCount(); ++r) {
        if (QTableWidgetItem* item = list_->item(r, 0))
            item->setCheckState(Qt::Checked);
    }
}

int RecordPager::forEachCheckedRow(const std::function<void(int id)>& visit, bool removeRows) {
    int visited = 0;
    for (int r = 0; r < list_->rowCount();) {
        QTableWidgetItem* item = list_->item(r, 0);
        if (item == nullptr || item->checkState() != Qt::Checked) {
            ++r;
            continue;
        }
        const int id = item->data(Qt::UserRole).toInt();
        ++visited;
        visit(id);
        if (removeRows)
            list_->removeRow(r);
        else
            ++r;
    }
    return visited;
}
