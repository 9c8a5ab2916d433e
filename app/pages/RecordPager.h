#pragma once

#include "recstore/RecordFilter.h"
#include "shell/ReportList.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QTableWidget;

// One list row: the record's ID (the row's item data) and the column texts.
struct PagerRow {
    int id = 0;
    QStringList texts;
};

// A list column: caption and width in pixels.
struct PagerColumn {
    PagerColumn(QString caption_, int width_ = 100, QString widest_ = {})
        : caption(std::move(caption_)), width(width_), widest(std::move(widest_)) {}

    QString caption;
    int width = 100;
    QString widest; // when set, the column is at least as wide as this text in the list's font
};

// The paging of one list page: the rows of one page of a table in a list with
// check boxes, and a selector with one entry per page. The table is reached
// through a count query and a page query, both given the page's filter.
class PageListModel;

class RecordPager : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowHeight = ReportList::kRowHeight;

    using CountQuery = std::function<int(const std::string& filter)>;
    using PageQuery = std::function<std::vector<PagerRow>(const std::string& filter, int page)>;

    RecordPager(QTableWidget* list, QComboBox* selector, int pageSize, std::string filter,
                CountQuery count, PageQuery page, QObject* parent = nullptr);

    // Queries that take the page's filter with a user's record filter as one
    // condition with bound values; once set they replace count and page.
    struct FilteredQueries {
        DataMag::FilterColumns columns;
        std::function<int(const DataMag::SqlCondition&)> count;
        std::function<std::vector<PagerRow>(const DataMag::SqlCondition&, int page)> page;
    };
    void setFilteredQueries(FilteredQueries queries) { filtered_ = std::move(queries); }
    bool hasFilteredQueries() const { return filtered_.has_value(); }
    // The user's filter for the following loads (showFirstPage to apply).
    void setRecordFilter(DataMag::RecordFilter filter) { recordFilter_ = std::move(filter); }
    const DataMag::RecordFilter& recordFilter() const { return recordFilter_; }
    // The page's filter and the record filter as one condition.
    DataMag::SqlCondition condition() const;

    // The list's columns, check boxes, grid lines, full-row selection and
    // 25-pixel rows; done once before the first load.
    void setupList(const std::vector<PagerColumn>& columns);

    void rebuildPageList();
    void loadPage();
    void showPreviousPage();
    void showNextPage();
    void showChosenPage();
    void showFirstPage();
    void showCurrentPage();
    // Page index (from 0), kept within the pages there are.
    void showPage(int index);
    void checkAllRows();

    // Visits the checked rows from first to last with the row's record ID.
    // With removeRows each visited row leaves the list at once and the visit
    // goes on with the row that moved into its place. Returns the number visited.
    int forEachCheckedRow(const std::function<void(int id)>& visit, bool removeRows);

    int currentPage() const { return currentPage_; }
    int pageSize() const { return pageSize_; }
    const std::string& filter() const { return filter_; }
    // The selector's entry of page index: "第1页/共5320页", counted from 1.
    static QString pageLabel(int page, int pages);
    int rowTotal() const { return rowTotal_; }
    int pageCount() const { return pageCount_; }

    QTableWidget* list() const { return list_; }
    QComboBox* selector() const { return selector_; }

signals:
    // After every load: the row total, the page shown (from 0) and the pages.
    void pageShown(int rows, int page, int pages);

private:
    void takeSelectedPage();
    void announce();

    QTableWidget* list_;
    QComboBox* selector_;
    PageListModel* pageList_; // the selector's entries, owned by the selector
    int pageSize_;
    std::string filter_;
    CountQuery count_;
    PageQuery page_;
    std::optional<FilteredQueries> filtered_;
    DataMag::RecordFilter recordFilter_;
    int currentPage_ = 0;
    int rowTotal_ = 0;
    int pageCount_ = 0;
};

// The page query of a facade whose page call fills a vector of Record, with
// the rule that turns a record into a row.
template <typename Record>
RecordPager::PageQuery
makePageQuery(std::function<int(const std::string&, int, std::vector<Record>&)> page,
              std::function<PagerRow(const Record&)> toRow) {
    return
        [page = std::move(page), toRow = std::move(toRow)](const std::string& filter, int index) {
            std::vector<Record> records;
            page(filter, index, records);
            std::vector<PagerRow> rows;
            rows.reserve(records.size());
            for (const Record& record : records)
                rows.push_back(toRow(record));
            return rows;
        };
}

// The filtered page query of a facade page call that takes a condition.
template <typename Record>
std::function<std::vector<PagerRow>(const DataMag::SqlCondition&, int)> makeFilteredPageQuery(
    std::function<int(const DataMag::SqlCondition&, int, std::vector<Record>&)> page,
    std::function<PagerRow(const Record&)> toRow) {
    return [page = std::move(page),
            toRow = std::move(toRow)](const DataMag::SqlCondition& condition, int index) {
        std::vector<Record> records;
        page(condition, index, records);
        std::vector<PagerRow> rows;
        rows.reserve(records.size());
        for (const Record& record : records)
            rows.push_back(toRow(record));
        return rows;
    };
}
