#include "pages/RecordFilterBar.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

RecordFilterBar::RecordFilterBar(Fields fields, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recordFilterBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("filterNumber"));
    number_->setPlaceholderText(tr("号码"));
    number_->setMaxLength(32);
    // Room for a whole number (and the hint) however the bar is squeezed.
    number_->setMinimumWidth(
        number_->fontMetrics().horizontalAdvance(QStringLiteral("8613800138000")) + 16);
    layout->addWidget(number_, 1);

    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("filterText"));
    text_->setPlaceholderText(tr("内容"));
    text_->setVisible(fields.text);
    layout->addWidget(text_, 2);

    byDate_ = new QCheckBox(tr("日期"), this);
    byDate_->setObjectName(QStringLiteral("filterByDate"));
    from_ = new QDateEdit(QDate::currentDate(), this);
    from_->setObjectName(QStringLiteral("filterFrom"));
    from_->setCalendarPopup(true);
    from_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    until_ = new QDateEdit(QDate::currentDate(), this);
    until_->setObjectName(QStringLiteral("filterUntil"));
    until_->setCalendarPopup(true);
    until_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* to = new QLabel(tr("至"), this);
    for (QWidget* w : {static_cast<QWidget*>(byDate_), static_cast<QWidget*>(from_),
                       static_cast<QWidget*>(to), static_cast<QWidget*>(until_)}) {
        w->setVisible(fields.dates);
        layout->addWidget(w);
    }
    from_->setEnabled(false);
    until_->setEnabled(false);
    connect(byDate_, &QCheckBox::toggled, from_, &QWidget::setEnabled);
    connect(byDate_, &QCheckBox::toggled, until_, &QWidget::setEnabled);

    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("filterPort"));
    port_->setRange(0, 999);
    port_->setSpecialValueText(tr("全部端口"));
    port_->setPrefix(tr("端口"));
    port_->setVisible(fields.port);
    layout->addWidget(port_);

    search_ = makeButton(tr("查询"), "filterSearch", this);
    clear_ = makeButton(tr("清除"), "filterClear", this);
    export_ = makeButton(tr("导出"), "filterExport", this);
    layout->addWidget(search_);
    layout->addWidget(clear_);
    layout->addWidget(export_);

    connect(search_, &QPushButton::clicked, this, &RecordFilterBar::searchRequested);
    connect(number_, &QLineEdit::returnPressed, this, &RecordFilterBar::searchRequested);
    connect(text_, &QLineEdit::returnPressed, this, &RecordFilterBar::searchRequested);
    connect(clear_, &QPushButton::clicked, this, [this] {
        clear();
        emit searchRequested();
    });
    connect(export_, &QPushButton::clicked, this, &RecordFilterBar::exportRequested);
}

void RecordFilterBar::clear() {
    number_->clear();
    text_->clear();
    byDate_->setChecked(false);
    port_->setValue(0);
}

DataMag::RecordFilter RecordFilterBar::filter() const {
    DataMag::RecordFilter filter;
    filter.number = number_->text().trimmed().toStdString();
    if (!text_->isHidden())
        filter.text = text_->text().toStdString();
    if (byDate_->isChecked() && !byDate_->isHidden()) {
        QDate from = from_->date();
        QDate until = until_->date();
        if (until < from)
            std::swap(from, until);
        filter.from = Common::DateTime(from.year(), from.month(), from.day());
        filter.until = Common::DateTime(until.year(), until.month(), until.day(), 23, 59, 59);
    }
    if (port_->value() > 0 && !port_->isHidden())
        filter.port = port_->value();
    return filter;
}
