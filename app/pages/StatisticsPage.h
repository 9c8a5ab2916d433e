#pragma once

#include "recstore/MessageStatistics.h"
#include "shell/SheetPage.h"

#include <vector>

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "统计报表": sent and failed messages per day, per hour, per port and per
// carrier, and replies per day, as a bar chart and as a table.
class StatisticsPage : public SheetPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = SheetPage::kPlaceholderTemplate;
    enum View { ByDay = 0, ByHour, ByPort, ByCarrier, RepliesByDay };

    explicit StatisticsPage(bool active);

    SheetPage* createPage(QWidget* parent) override;
    // Shows the page with fresh counts.
    bool activatePage() override;

    // Reads the statistics again and shows the chosen view.
    void refresh();
    void showView(int view);

    QComboBox* viewBox() const { return view_; }
    QTableWidget* table() const { return table_; }
    QChartView* chartView() const { return chart_; }

protected:
    bool onInitDialog() override;

private:
    const std::vector<DataMag::StatisticsRow>& rowsOf(int view) const;

    QComboBox* view_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QLabel* error_ = nullptr;
    QChartView* chart_ = nullptr;
    QTableWidget* table_ = nullptr;
    DataMag::MessageStatistics stats_;
};
