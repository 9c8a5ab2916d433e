#include "pages/BlacklistPage.h"

#include "corekit/Log.h"
#include "facade/CampaignOp.h"
#include "recstore/CADOException.h"
#include "shell/ReportList.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

namespace {

QString sourceText(const std::string& source) {
    if (source == "reply")
        return BlacklistPage::tr("回复退订");
    if (source == "import")
        return BlacklistPage::tr("导入");
    return BlacklistPage::tr("手动添加");
}

} // namespace

BlacklistPage::BlacklistPage(bool active) : SheetPage(active) {
    openChooser_ = [this] {
        return QFileDialog::getOpenFileName(this, tr("导入黑名单"), {},
                                            tr("文本文件 (*.txt *.csv);;所有文件 (*)"));
    };
    saveChooser_ = [this] {
        return QFileDialog::getSaveFileName(this, tr("导出黑名单"), QStringLiteral("黑名单.csv"),
                                            tr("CSV 文件 (*.csv)"));
    };
}

SheetPage* BlacklistPage::createPage(QWidget* parent) {
    return createPageWindow(parent, kTemplateId);
}

bool BlacklistPage::onInitDialog() {
    if (!SheetPage::onInitDialog())
        return false;
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("blacklistNumber"));
    number_->setPlaceholderText(tr("手机号码，多个用逗号分隔"));
    number_->setMinimumWidth(200);
    add_ = button(tr("添加"), "blacklistAdd");
    remove_ = button(tr("删除所选"), "blacklistRemove");
    import_ = button(tr("导入"), "blacklistImport");
    export_ = button(tr("导出"), "blacklistExport");
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("blacklistStatus"));
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("blacklistTable"));
    ReportList::applyStyle(*table_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setColumnCount(3);
    table_->setHorizontalHeaderLabels({tr("手机号码"), tr("加入时间"), tr("来源")});

    auto* controls = new QHBoxLayout;
    controls->addWidget(number_, 1);
    for (QPushButton* b : {add_, remove_, import_, export_})
        controls->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(controls);
    layout->addWidget(status_);
    layout->addWidget(table_, 1);

    connect(add_, &QPushButton::clicked, this, &BlacklistPage::addTyped);
    connect(number_, &QLineEdit::returnPressed, this, &BlacklistPage::addTyped);
    connect(remove_, &QPushButton::clicked, this, &BlacklistPage::removeSelected);
    connect(import_, &QPushButton::clicked, this, &BlacklistPage::importFile);
    connect(export_, &QPushButton::clicked, this, &BlacklistPage::exportFile);
    return true;
}

bool BlacklistPage::activatePage() {
    if (!SheetPage::activatePage())
        return false;
    refresh();
    return true;
}

void BlacklistPage::showProblem(const QString& text) {
    status_->setText(text);
}

void BlacklistPage::refresh() {
    std::vector<DataMag::BlacklistEntry> entries;
    try {
        entries = CampaignOp::blacklist();
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("blacklist not read: " + e.getDescription(), Common::LogLevelError);
        showProblem(tr("黑名单读取失败：%1").arg(QString::fromStdString(e.getDescription())));
    }
    table_->setRowCount(static_cast<int>(entries.size()));
    for (int r = 0; r < static_cast<int>(entries.size()); ++r) {
        const DataMag::BlacklistEntry& e = entries[static_cast<std::size_t>(r)];
        table_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(e.Mobile)));
        table_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(e.AddTime.toString())));
        table_->setItem(r, 2, new QTableWidgetItem(sourceText(e.Source)));
    }
    if (status_->text().isEmpty() || !entries.empty())
        status_->setText(tr("共%1个号码").arg(entries.size()));
}

int BlacklistPage::addTyped() {
    std::vector<std::string> numbers;
    const QStringList parts = number_->text().split(
        QRegularExpression(QStringLiteral("[\\s,;，；]+")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const std::string number = CampaignOp::normalNumber(part.toStdString());
        if (number.size() >= 5)
            numbers.push_back(number);
    }
    if (numbers.empty()) {
        showProblem(tr("请输入手机号码"));
        return 0;
    }
    int added = 0;
    try {
        added = CampaignOp::addBlacklisted(numbers, "manual");
        number_->clear();
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("blacklist: adding failed: " + e.getDescription(),
                           Common::LogLevelError);
    }
    refresh();
    return added;
}

int BlacklistPage::removeSelected() {
    std::set<int> rows;
    for (QTableWidgetItem* item : table_->selectedItems())
        rows.insert(item->row());
    std::vector<std::string> numbers;
    for (int r : rows)
        if (QTableWidgetItem* item = table_->item(r, 0))
            numbers.push_back(item->text().toStdString());
    if (numbers.empty())
        return 0;
    int removed = 0;
    try {
        removed = CampaignOp::removeBlacklisted(numbers);
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("blacklist: removing failed: " + e.getDescription(),
                           Common::LogLevelError);
    }
    refresh();
    return removed;
}

int BlacklistPage::importFile() {
    const QString path = openChooser_ ? openChooser_() : QString();
    if (path.isEmpty())
        return 0;
    int added = 0;
    try {
        added = CampaignOp::importBlacklist(path.toStdString());
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("blacklist: import failed: " + e.getDescription(),
                           Common::LogLevelError);
        refresh();
        showProblem(tr("导入失败：%1").arg(QString::fromStdString(e.getDescription())));
        return 0;
    }
    refresh();
    showProblem(tr("导入%1个号码").arg(added));
    return added;
}

bool BlacklistPage::exportFile() {
    const QString path = saveChooser_ ? saveChooser_() : QString();
    if (path.isEmpty())
        return false;
    bool written = false;
    try {
        written = CampaignOp::exportBlacklist(path.toStdString());
    } catch (const DataMag::CADOException& e) {
        Common::logMessage("blacklist: export failed: " + e.getDescription(),
                           Common::LogLevelError);
    }
    showProblem(written ? tr("已导出到%1").arg(path) : tr("导出失败"));
    return written;
}
