#pragma once

#include "pages/RecordFilterBar.h"
#include "pages/RecordPager.h"
#include "recstore/CsvExport.h"
#include "shell/DataView.h"
#include "shell/SheetPage.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTGroupBox;
class CTransparentStatic;
class QComboBox;
class QSpinBox;
class QVBoxLayout;
class QPushButton;
class QTableWidget;

// A right-hand page that shows one table page by page: group box, list,
// "上一页", "下一页", the page selector and a row of buttons below, laid out by
// the common rule. Derived pages name the table, the columns and the buttons
// and connect the buttons' actions.
class RecordListPage : public SheetPage, public DataView {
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
    // Opening the page shows current rows, on the page last shown.
    bool activatePage() override;
    void refreshData() override;
    // The group box fills the page less 8 pixels on every side; the list sits
    // 18 pixels inside it above the paging row and the button row. A layout
    // places them, so the page follows its size and the font.
    void resizePage(const QRect& area) override;

    RecordPager& pager() const { return *pager_; }
    QTableWidget* list() const { return list_; }
    QComboBox* selector() const { return selector_; }
    QSpinBox* pageNumberBox() const { return pageNumber_; }
    // "第1页/共5页，共900条".
    QString totalsText() const;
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

    // Widgets of a derived page go between the list and the paging row, in
    // the order given, or above the list (a search bar).
    void insertBelowList(QWidget* widget, int stretch = 0);
    void insertAboveList(QWidget* widget);

private:
    QPushButton* addButton(int id, const QString& caption);
    void buildLayout();
    void showTotals(int rows, int page, int pages);

    int pageTemplate_;
    std::vector<PagerColumn> columns_;
    CTGroupBox* group_ = nullptr;
    QTableWidget* list_ = nullptr;
    QComboBox* selector_ = nullptr;
    QSpinBox* pageNumber_ = nullptr;
    CTransparentStatic* totals_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    int extraRows_ = 0;
    std::map<int, QPushButton*> buttons_;
    std::vector<QPushButton*> buttonRow_;
    std::unique_ptr<RecordPager> pager_;
    RecordFilterBar* filterBar_ = nullptr;
    DataMag::ExportRequest exportRequest_;
    std::function<QString()> exportPathChooser_;
};
