#pragma once

#include "pages/RecordFilterBar.h"
#include "pages/RecordPager.h"
#include "recstore/CsvExport.h"
#include "shell/SheetPage.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTGroupBox;
class QComboBox;
class QPushButton;
class QTableWidget;

// A right-hand page that shows one table page by page: group box, list,
// "上一页", "下一页", the page selector and a row of buttons below, laid out by
// the common rule. Derived pages name the table, the columns and the buttons
// and connect the buttons' actions.
class RecordListPage : public SheetPage {
    Q_OBJECT
public:
    enum CommonControl { IdList = 1000, IdPrevious = 1002, IdNext = 1003, IdSelector = 1007 };

    struct Source {
        int pageSize = 0;
        std::string filter;
        RecordPager::CountQuery count;
        RecordPager::PageQuery page;
    };
    struct ButtonDef {
        int id;
        QString caption;
    };

    SheetPage* createPage(QWidget* parent) override;
    // The group box fills the area less 8 pixels on every side; the list sits
    // 18 pixels inside it, 36 narrower and 150 shorter; the two control rows
    // start 120 and 72 pixels above its bottom.
    void resizePage(const QRect& area) override;

    RecordPager& pager() const { return *pager_; }
    QTableWidget* list() const { return list_; }
    QComboBox* selector() const { return selector_; }
    CTGroupBox* groupBox() const { return group_; }
    // The push button with that control id; null when the page has none.
    QPushButton* button(int id) const;
    int pageTemplate() const { return pageTemplate_; }

    // The search row over the list and the export of what it selects.
    struct FilterSetup {
        RecordPager::FilteredQueries queries;
        RecordFilterBar::Fields fields;
        DataMag::ExportRequest exportRequest; // table and columns; the condition is the pager's
    };
    void enableRecordFilter(FilterSetup setup);
    RecordFilterBar* filterBar() const { return filterBar_; }
    // Where "导出" writes; a save dialog unless set.
    void setExportPathChooser(std::function<QString()> chooser) {
        exportPathChooser_ = std::move(chooser);
    }
    // Exports the filtered set to path and tells how it went.
    void exportTo(const QString& path);

protected:
    RecordListPage(bool active, int templateId, const QString& groupCaption, Source source,
                   std::vector<PagerColumn> columns, const std::vector<ButtonDef>& buttonRow);

    // SheetPage's initialisation, then the list set-up and the first page.
    bool onInitDialog() override;

    // The inner rectangle of the layouts: area less 8 pixels on every side.
    static QRect innerRect(const QRect& area);
    // Lays out "上一页", "下一页" and the selector in a row starting at y.
    void placePagingRow(const QRect& area, int y);
    // Lays out the button row, 100 × 28 each, from x 100 in steps of 130.
    void placeButtonRow(const QRect& area, int y);

private:
    QPushButton* addButton(int id, const QString& caption);

    int pageTemplate_;
    std::vector<PagerColumn> columns_;
    CTGroupBox* group_ = nullptr;
    QTableWidget* list_ = nullptr;
    QComboBox* selector_ = nullptr;
    std::map<int, QPushButton*> buttons_;
    std::vector<QPushButton*> buttonRow_;
    std::unique_ptr<RecordPager> pager_;
    RecordFilterBar* filterBar_ = nullptr;
    DataMag::ExportRequest exportRequest_;
    std::function<QString()> exportPathChooser_;
};
