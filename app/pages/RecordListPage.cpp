#include "pages/RecordListPage.h"

#include "GlobalEvn.h"
#include "pages/ExportRunner.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/MessageBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTableWidget>

namespace {
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 28;
constexpr int kSelectorWidth = 280;
constexpr int kFirstX = 100;
constexpr int kStepX = 130;
} // namespace

RecordListPage::RecordListPage(bool active, int templateId, const QString& groupCaption,
                               Source source, std::vector<PagerColumn> columns,
                               const std::vector<ButtonDef>& buttonRow)
    : SheetPage(active), pageTemplate_(templateId), columns_(std::move(columns)) {
    // The group box first, so it lies below the controls it frames.
    group_ = new CTGroupBox(groupCaption, this);
    list_ = new QTableWidget(this);
    list_->setObjectName(QStringLiteral("list"));
    addButton(IdPrevious, QStringLiteral("上一页"));
    addButton(IdNext, QStringLiteral("下一页"));
    selector_ = new QComboBox(this);
    selector_->setObjectName(QStringLiteral("selector"));
    selector_->setMaxVisibleItems(20);
    for (const ButtonDef& button : buttonRow)
        buttonRow_.push_back(addButton(button.id, button.caption));

    pager_ =
        std::make_unique<RecordPager>(list_, selector_, source.pageSize, std::move(source.filter),
                                      std::move(source.count), std::move(source.page));
    connect(button(IdPrevious), &QPushButton::clicked, this,
            [this] { pager_->showPreviousPage(); });
    connect(button(IdNext), &QPushButton::clicked, this, [this] { pager_->showNextPage(); });
    connect(selector_, &QComboBox::activated, this, [this] { pager_->showChosenPage(); });
}

QPushButton* RecordListPage::addButton(int id, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    b->setAutoDefault(false);
    buttons_[id] = b;
    return b;
}

QPushButton* RecordListPage::button(int id) const {
    const auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

void RecordListPage::enableRecordFilter(FilterSetup setup) {
    pager_->setFilteredQueries(std::move(setup.queries));
    exportRequest_ = std::move(setup.exportRequest);
    filterBar_ = new RecordFilterBar(setup.fields, this);
    connect(filterBar_, &RecordFilterBar::searchRequested, this, [this] {
        pager_->setRecordFilter(filterBar_->filter());
        pager_->showFirstPage();
    });
    connect(filterBar_, &RecordFilterBar::exportRequested, this, [this] {
        QString path = exportPathChooser_
                           ? exportPathChooser_()
                           : QFileDialog::getSaveFileName(this, tr("导出"), QString(),
                                                          QStringLiteral("CSV (*.csv)"));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
            path += QStringLiteral(".csv");
        exportTo(path);
    });
}

void RecordListPage::exportTo(const QString& path) {
    // What the list shows: the filter as last applied by "查询".
    DataMag::ExportRequest request = exportRequest_;
    request.condition = pager_->condition();
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    const auto outcome = ExportRunner::run(
        this, environment != nullptr ? environment->getDatabasePath() : std::string(), request,
        path);
    MessageBox::information(this, ExportRunner::outcomeText(outcome, path));
}

SheetPage* RecordListPage::createPage(QWidget* parent) {
    return createPageWindow(parent, pageTemplate_);
}

bool RecordListPage::onInitDialog() {
    if (!SheetPage::onInitDialog())
        return false;
    pager_->setupList(columns_);
    pager_->showFirstPage();
    return true;
}

QRect RecordListPage::innerRect(const QRect& area) {
    return area.adjusted(8, 8, -8, -8);
}

void RecordListPage::placePagingRow(const QRect& area, int y) {
    const int x0 = area.left();
    button(IdPrevious)->setGeometry(x0 + kFirstX, y, kButtonWidth, kButtonHeight);
    button(IdNext)->setGeometry(x0 + kFirstX + kStepX, y, kButtonWidth, kButtonHeight);
    selector_->setGeometry(x0 + kFirstX + 2 * kStepX, y, kSelectorWidth, kButtonHeight);
}

void RecordListPage::placeButtonRow(const QRect& area, int y) {
    const int x0 = area.left();
    for (std::size_t i = 0; i < buttonRow_.size(); ++i)
        buttonRow_[i]->setGeometry(x0 + kFirstX + static_cast<int>(i) * kStepX, y, kButtonWidth,
                                   kButtonHeight);
}

void RecordListPage::resizePage(const QRect& area) {
    // Positions are relative to the page, which the manager has just moved
    // to the area; the area's own offset is taken out first.
    const QRect local(0, 0, area.width(), area.height());
    const QRect inner = innerRect(local);
    group_->setGeometry(inner);
    // The search row, when the page has one, takes the top of the list's place.
    const int barHeight = filterBar_ != nullptr ? 34 : 0;
    if (filterBar_ != nullptr)
        filterBar_->setGeometry(inner.left() + 18, inner.top() + 18, inner.width() - 36, 28);
    list_->setGeometry(inner.left() + 18, inner.top() + 18 + barHeight, inner.width() - 36,
                       inner.height() - 150 - barHeight);
    const int innerBottom = inner.top() + inner.height();
    placePagingRow(local, innerBottom - 120);
    placeButtonRow(local, innerBottom - 72);
}
