#include "pages/RecordListPage.h"

#include "GlobalEvn.h"
#include "pages/ExportRunner.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/CTransparentStatic.h"
#include "skinkit/MessageBox.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <set>

namespace {
// The template's sizes, kept as the smallest the controls get.
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 28;
constexpr int kSelectorWidth = 280;
constexpr int kGroupMargin = 8;
constexpr int kListMargin = 18;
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
    group_->setObjectName(QStringLiteral("group"));
    addButton(IdPrevious, tr("上一页"));
    addButton(IdNext, tr("下一页"));
    selector_ = new QComboBox(this);
    selector_->setObjectName(QStringLiteral("selector"));
    selector_->setMaxVisibleItems(20);
    selector_->setMinimumSize(kSelectorWidth, kButtonHeight);
    pageNumber_ = new QSpinBox(this);
    pageNumber_->setObjectName(QStringLiteral("pageNumber"));
    pageNumber_->setRange(1, 1);
    pageNumber_->setToolTip(tr("输入页码后按回车"));
    pageNumber_->setKeyboardTracking(false);
    pageNumber_->setMinimumHeight(kButtonHeight);
    totals_ = new CTransparentStatic(this);
    totals_->setObjectName(QStringLiteral("totals"));
    for (const ButtonDef& button : buttonRow)
        buttonRow_.push_back(addButton(button.id, button.caption));

    pager_ =
        std::make_unique<RecordPager>(list_, selector_, source.pageSize, std::move(source.filter),
                                      std::move(source.count), std::move(source.page));
    connect(button(IdPrevious), &QPushButton::clicked, this,
            [this] { pager_->showPreviousPage(); });
    connect(button(IdNext), &QPushButton::clicked, this, [this] { pager_->showNextPage(); });
    connect(selector_, &QComboBox::activated, this, [this] { pager_->showChosenPage(); });
    connect(pageNumber_, &QSpinBox::editingFinished, this,
            [this] { pager_->showPage(pageNumber_->value() - 1); });
    connect(pager_.get(), &RecordPager::pageShown, this, &RecordListPage::showTotals);
    buildLayout();
}

void RecordListPage::buildLayout() {
    auto* paging = new QHBoxLayout;
    paging->setSpacing(kStepX - kButtonWidth);
    paging->addSpacing(kFirstX - kGroupMargin - kListMargin);
    paging->addWidget(button(IdPrevious));
    paging->addWidget(button(IdNext));
    paging->addWidget(selector_);
    paging->addWidget(pageNumber_);
    paging->addStretch(1);

    auto* header = new QHBoxLayout;
    header->addStretch(1);
    header->addWidget(totals_);

    auto* buttons = new QHBoxLayout;
    // A row of more buttons than the template's five keeps its captions whole
    // by giving up the template's gaps first.
    const bool crowded = buttonRow_.size() > 5;
    buttons->setSpacing(crowded ? 8 : kStepX - kButtonWidth);
    if (!crowded)
        buttons->addSpacing(kFirstX - kGroupMargin - kListMargin);
    for (QPushButton* b : buttonRow_)
        buttons->addWidget(b);
    buttons->addStretch(1);

    content_ = new QVBoxLayout;
    content_->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
    content_->setSpacing(12);
    content_->addLayout(header);
    content_->addWidget(list_, 1);
    content_->addLayout(paging);
    content_->addLayout(buttons);

    // The group box and the controls share one cell: the box frames them.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(kGroupMargin, kGroupMargin, kGroupMargin, kGroupMargin);
    grid->addWidget(group_, 0, 0);
    grid->addLayout(content_, 0, 0);
}

void RecordListPage::insertBelowList(QWidget* widget, int stretch) {
    content_->insertWidget(content_->indexOf(list_) + 1 + extraRows_, widget, stretch);
    ++extraRows_;
}

void RecordListPage::insertAboveList(QWidget* widget) {
    content_->insertWidget(content_->indexOf(list_), widget);
}

QString RecordListPage::totalsText() const {
    return totals_->text();
}

void RecordListPage::showTotals(int rows, int page, int pages) {
    const QSignalBlocker block(pageNumber_);
    pageNumber_->setRange(1, pages > 0 ? pages : 1);
    pageNumber_->setValue(page + 1);
    totals_->setText(pages > 0 ? tr("第%1页/共%2页，共%3条").arg(page + 1).arg(pages).arg(rows)
                               : tr("共0条"));
}

QPushButton* RecordListPage::addButton(int id, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    b->setAutoDefault(false);
    b->setMinimumSize(kButtonWidth, kButtonHeight);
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
    insertAboveList(filterBar_);
    connect(filterBar_, &RecordFilterBar::searchRequested, this, [this] {
        pager_->setRecordFilter(filterBar_->filter());
        pager_->showFirstPage();
    });
    connect(filterBar_, &RecordFilterBar::exportRequested, this, [this] {
        QString path =
            exportPathChooser_
                ? exportPathChooser_()
                : QFileDialog::getSaveFileName(this, tr("导出"), QString(),
                                               QStringLiteral("CSV (*.csv);;Excel (*.xlsx)"));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) &&
            !path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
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

bool RecordListPage::activatePage() {
    const bool shown = SheetPage::activatePage();
    if (isPageCreated())
        refreshData();
    return shown;
}

void RecordListPage::refreshData() {
    // A reload while the operator works on the page keeps the ticks and the
    // scroll position of the rows still shown.
    std::set<int> checked;
    pager_->forEachCheckedRow([&checked](int id) { checked.insert(id); }, false);
    const int scrolled = list_->verticalScrollBar()->value();
    pager_->showCurrentPage();
    for (int row = 0; row < list_->rowCount() && !checked.empty(); ++row) {
        QTableWidgetItem* item = list_->item(row, 0);
        if (item != nullptr && checked.count(item->data(Qt::UserRole).toInt()) != 0)
            item->setCheckState(Qt::Checked);
    }
    list_->verticalScrollBar()->setValue(scrolled);
}

bool RecordListPage::onInitDialog() {
    if (!SheetPage::onInitDialog())
        return false;
    pager_->setupList(columns_);
    pager_->showFirstPage();
    return true;
}

void RecordListPage::resizePage(const QRect&) {
    // The layout follows the page's size.
}
