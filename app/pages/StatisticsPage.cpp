#include "pages/StatisticsPage.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "facade/StatisticsOp.h"
#include "recstore/CADOException.h"
#include "shell/ReportList.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

StatisticsPage::StatisticsPage(bool active) : SheetPage(active) {}

SheetPage* StatisticsPage::createPage(QWidget* parent) {
    return createPageWindow(parent, kTemplateId);
}

bool StatisticsPage::onInitDialog() {
    if (!SheetPage::onInitDialog())
        return false;
    view_ = new QComboBox(this);
    view_->setObjectName(QStringLiteral("statisticsView"));
    view_->addItems(
        {tr("按日统计"), tr("按小时统计"), tr("按端口统计"), tr("按运营商统计"), tr("每日回复")});
    refresh_ = new QPushButton(tr("刷新"), this);
    refresh_->setObjectName(QStringLiteral("statisticsRefresh"));
    refresh_->setAutoDefault(false);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("statisticsError"));
    error_->hide();

    chart_ = new QChartView(this);
    chart_->setObjectName(QStringLiteral("statisticsChart"));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumHeight(240);
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("statisticsTable"));
    ReportList::applyStyle(*table_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* controls = new QHBoxLayout;
    controls->addWidget(view_);
    controls->addWidget(refresh_);
    controls->addWidget(error_);
    controls->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(controls);
    layout->addWidget(chart_, 3);
    layout->addWidget(table_, 2);

    connect(view_, &QComboBox::currentIndexChanged, this, &StatisticsPage::showView);
    connect(refresh_, &QPushButton::clicked, this, &StatisticsPage::refresh);
    return true;
}

bool StatisticsPage::activatePage() {
    if (!SheetPage::activatePage())
        return false;
    // Counted when shown, not at start-up: a large queue takes a moment.
    refresh();
    return true;
}

const std::vector<DataMag::StatisticsRow>& StatisticsPage::rowsOf(int view) const {
    switch (view) {
    case ByHour:
        return stats_.byHour;
    case ByPort:
        return stats_.byPort;
    case ByCarrier:
        return stats_.byCarrier;
    case RepliesByDay:
        return stats_.repliesByDay;
    default:
        return stats_.byDay;
    }
}

void StatisticsPage::refresh() {
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    try {
        stats_ =
            StatisticsOp(environment != nullptr ? environment->getDatabasePath() : std::string())
                .load();
        error_->hide();
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("statistics not read: " + e.getDescription(), Common::LogLevelError);
        stats_ = {};
        error_->setText(tr("统计数据读取失败：%1").arg(QString::fromStdString(e.getDescription())));
        error_->show();
    }
    showView(view_->currentIndex());
}

void StatisticsPage::showView(int view) {
    const auto& rows = rowsOf(view);
    const bool replies = view == RepliesByDay;
    // Delivered counts join once delivery reports are matched to messages.
    const QStringList captions = replies ? QStringList{tr("日期"), tr("回复")}
                                         : QStringList{view == ByDay    ? tr("日期")
                                                       : view == ByHour ? tr("小时")
                                                       : view == ByPort ? tr("端口")
                                                                        : tr("运营商"),
                                                       tr("成功"), tr("失败")};

    table_->clear();
    table_->setColumnCount(static_cast<int>(captions.size()));
    table_->setHorizontalHeaderLabels(captions);
    table_->setRowCount(static_cast<int>(rows.size()));
    auto* chart = new QChart;
    QStringList categories;
    auto* sent = new QBarSet(replies ? tr("回复") : tr("成功"));
    auto* failed = new QBarSet(tr("失败"));
    sent->setColor(QColor(0x3A, 0x7B, 0xD5));
    failed->setColor(QColor(0xD9, 0x53, 0x4F));
    qint64 highest = 0;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const DataMag::StatisticsRow& row = rows[static_cast<std::size_t>(r)];
        QString key = QString::fromStdString(row.key);
        if (view == ByPort)
            key = row.key == "0" ? tr("未指定") : tr("端口%1").arg(key);
        categories << key;
        table_->setItem(r, 0, new QTableWidgetItem(key));
        if (replies) {
            table_->setItem(r, 1, new QTableWidgetItem(QString::number(row.replies)));
            *sent << static_cast<qreal>(row.replies);
            highest = std::max<qint64>(highest, row.replies);
        } else {
            table_->setItem(r, 1, new QTableWidgetItem(QString::number(row.sent)));
            table_->setItem(r, 2, new QTableWidgetItem(QString::number(row.failed)));
            *sent << static_cast<qreal>(row.sent);
            *failed << static_cast<qreal>(row.failed);
            highest = std::max<qint64>(highest, std::max(row.sent, row.failed));
        }
    }
    auto* series = new QBarSeries;
    series->append(sent);
    if (replies)
        delete failed;
    else
        series->append(failed);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, static_cast<qreal>(std::max<qint64>(highest, 1)) * 1.1);
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    chart->setTitle(view_->itemText(view));
    chart->legend()->setAlignment(Qt::AlignBottom);
    QChart* old = chart_->chart();
    chart_->setChart(chart);
    delete old;
}
