#include "pages/CampaignPage.h"

#include "corekit/Log.h"
#include "recstore/CADOException.h"
#include "shell/ReportList.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem* cell(const QString& text, int campaignId = 0) {
    auto* item = new QTableWidgetItem(text);
    if (campaignId > 0)
        item->setData(Qt::UserRole, campaignId);
    return item;
}

} // namespace

CampaignPage::CampaignPage(bool active) : SheetPage(active) {}

SheetPage* CampaignPage::createPage(QWidget* parent) {
    return createPageWindow(parent, kTemplateId);
}

bool CampaignPage::onInitDialog() {
    if (!SheetPage::onInitDialog())
        return false;
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    refresh_ = button(tr("刷新"), "campaignRefresh");
    stop_ = button(tr("停止发送"), "campaignStop");
    resume_ = button(tr("继续发送"), "campaignResume");
    resend_ = button(tr("重发失败"), "campaignResendFailed");
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("campaignError"));
    error_->hide();
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("campaignTable"));
    ReportList::applyStyle(*table_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setColumnCount(ColumnCount);
    table_->setHorizontalHeaderLabels({tr("任务名称"), tr("创建时间"), tr("开始时间"), tr("总数"),
                                       tr("已发送"), tr("失败"), tr("已送达"), tr("待发送"),
                                       tr("已停发"), tr("预计剩余")});

    auto* controls = new QHBoxLayout;
    for (QPushButton* b : {refresh_, stop_, resume_, resend_})
        controls->addWidget(b);
    controls->addWidget(error_);
    controls->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(controls);
    layout->addWidget(table_, 1);

    connect(refresh_, &QPushButton::clicked, this, &CampaignPage::refresh);
    connect(stop_, &QPushButton::clicked, this, &CampaignPage::stopSelected);
    connect(resume_, &QPushButton::clicked, this, &CampaignPage::resumeSelected);
    connect(resend_, &QPushButton::clicked, this, &CampaignPage::resendSelected);
    return true;
}

bool CampaignPage::activatePage() {
    if (!SheetPage::activatePage())
        return false;
    refresh();
    return true;
}

QString CampaignPage::durationText(std::int64_t seconds) {
    const std::int64_t minutes = (seconds + 59) / 60;
    if (minutes < 60)
        return tr("约%1分").arg(minutes);
    return tr("约%1小时%2分").arg(minutes / 60).arg(minutes % 60);
}

void CampaignPage::refresh() {
    const int selected = selectedCampaign();
    std::vector<CampaignOp::Progress> list;
    try {
        list = CampaignOp::progress();
        error_->hide();
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("campaigns not read: " + e.getDescription(), Common::LogLevelError);
        error_->setText(tr("群发任务读取失败：%1").arg(QString::fromStdString(e.getDescription())));
        error_->show();
    }
    table_->setRowCount(static_cast<int>(list.size()));
    for (int r = 0; r < static_cast<int>(list.size()); ++r) {
        const CampaignOp::Progress& p = list[static_cast<std::size_t>(r)];
        const DataMag::CampaignCounts& c = p.counts;
        const int id = p.campaign.ID;
        const QString start =
            p.campaign.StartAt > 0
                ? QDateTime::fromSecsSinceEpoch(p.campaign.StartAt).toString("yyyy-MM-dd HH:mm")
                : tr("立即");
        const QString left = p.secondsLeft               ? durationText(*p.secondsLeft)
                             : c.waiting + c.sending > 0 ? tr("未知")
                                                         : tr("已完成");
        const QString texts[ColumnCount] = {
            QString::fromStdString(p.campaign.Name),
            QString::fromStdString(p.campaign.CreateTime.toString()),
            start,
            QString::number(c.total()),
            QString::number(c.sent),
            QString::number(c.failed),
            QString::number(c.delivered),
            QString::number(c.waiting + c.sending),
            QString::number(c.stopped),
            left};
        for (int col = 0; col < ColumnCount; ++col)
            table_->setItem(r, col, cell(texts[col], col == ColName ? id : 0));
        if (id == selected)
            table_->selectRow(r);
    }
}

int CampaignPage::selectedCampaign() const {
    const QList<QTableWidgetItem*> items = table_->selectedItems();
    for (QTableWidgetItem* item : items)
        if (item->column() == ColName)
            return item->data(Qt::UserRole).toInt();
    return 0;
}

template <typename Action> int CampaignPage::onSelected(const char* what, Action action) {
    const int id = selectedCampaign();
    if (id == 0)
        return -1;
    int changed = -1;
    try {
        changed = action(id);
    } catch (const DataMag::CADOException& e) {
        Common::logMessage(std::string(what) + " of campaign " + std::to_string(id) +
                               " failed: " + e.getDescription(),
                           Common::LogLevelError);
    }
    refresh();
    return changed;
}

int CampaignPage::stopSelected() {
    return onSelected("stopping", &CampaignOp::stop);
}

int CampaignPage::resumeSelected() {
    return onSelected("resuming", &CampaignOp::resume);
}

int CampaignPage::resendSelected() {
    return onSelected("resending the failed messages", &CampaignOp::resendFailed);
}
