#include "numbers/ImportFileStyleDlg.h"

#include "numbers/ImportProgressRunner.h"
#include "numbers/NumberImporter.h"
#include "numbers/SharedMobileToken.h"
#include "ports/DialogUnits.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/MessageBox.h"
#include "skinkit/OstrelTransparentCheckButton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString chooseWithFileDialog() {
    // No owner window and no default name or extension, like the template.
    return QFileDialog::getOpenFileName(
        nullptr, QString(), QString(),
        ImportFileStyleDlg::tr("文本文件 (*.txt);;CSV 文件 (*.csv)"));
}

} // namespace

ImportFileStyleDlg::ImportFileStyleDlg(const Mp::MobileToken* token, QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent), token_(SharedMobileToken::get(token)),
      chooser_(chooseWithFileDialog) {
    setMinimumSize(DialogUnits::size(320, 200));
    fileGroup_ = new CTGroupBox(tr("选择文件"), this);
    fileGroup_->setObjectName(QStringLiteral("fileGroup"));
    formatGroup_ = new CTGroupBox(tr("文件内容格式"), this);
    formatGroup_->setObjectName(QStringLiteral("formatGroup"));

    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("path"));
    browse_ = new QPushButton(QStringLiteral("..."), this);
    browse_->setObjectName(QStringLiteral("browse"));
    browse_->setToolTip(tr("选择文件"));
    browse_->setAutoDefault(false);

    dropKnown_ = new QCheckBox(tr("去掉号码库中已有的号码"), this);
    dropKnown_->setObjectName(QStringLiteral("dropKnown"));
    dropKnown_->setChecked(true);

    lineFormat_ = new OstrelTransparentCheckButton(tr("每行一个号码"), this);
    lineFormat_->setObjectName(QStringLiteral("lineFormat"));
    freeText_ = new OstrelTransparentCheckButton(tr("杂乱无章的号码"), this);
    freeText_->setObjectName(QStringLiteral("freeText"));

    ok_ = new QPushButton(tr("确定"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(tr("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);

    auto* fileRow = new QHBoxLayout(fileGroup_);
    fileRow->setContentsMargins(DialogUnits::x(9), DialogUnits::y(20), DialogUnits::x(9),
                                DialogUnits::y(12));
    fileRow->addWidget(path_, 1);
    fileRow->addWidget(browse_);
    auto* formatRow = new QHBoxLayout(formatGroup_);
    formatRow->setContentsMargins(DialogUnits::x(20), DialogUnits::y(16), DialogUnits::x(20),
                                  DialogUnits::y(8));
    formatRow->addWidget(lineFormat_);
    formatRow->addStretch(1);
    formatRow->addWidget(freeText_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DialogUnits::x(26), DialogUnits::y(20), DialogUnits::x(26),
                               DialogUnits::y(12));
    layout->setSpacing(DialogUnits::y(10));
    layout->addWidget(fileGroup_);
    layout->addWidget(formatGroup_);
    layout->addWidget(dropKnown_);
    layout->addStretch(1);
    layout->addLayout(buttons);

    runner_ = new ImportProgressRunner(this);

    connect(browse_, &QPushButton::clicked, this, &ImportFileStyleDlg::chooseFile);
    connect(ok_, &QPushButton::clicked, this, &ImportFileStyleDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &ImportFileStyleDlg::reject);
}

ImportFileStyleDlg::~ImportFileStyleDlg() = default;

QString ImportFileStyleDlg::resultText(int count) {
    return tr("导入%1个号码").arg(count);
}

QString ImportFileStyleDlg::resultText(const NumberImporter::Result& result) {
    QString text = resultText(result.count - result.duplicates);
    if (result.duplicates > 0)
        text += tr("，去掉已有号码%1个").arg(result.duplicates);
    if (result.skipped > 0)
        text += tr("，跳过%1行").arg(result.skipped);
    // Cut off by a read error (a cancel is the operator's own doing).
    if (result.failed && !result.cancelled)
        text += tr("，文件未读完");
    return text;
}

QString ImportFileStyleDlg::skippedDetails(const NumberImporter::Result& result) {
    if (result.skipped == 0)
        return {};
    QStringList lines;
    lines << tr("跳过的行（前%1行）：").arg(result.firstSkipped.size());
    for (const std::string& line : result.firstSkipped)
        lines << QString::fromStdString(line).left(120);
    if (result.skipped > static_cast<int>(result.firstSkipped.size()))
        lines << QStringLiteral("…");
    return lines.join(QLatin1Char('\n'));
}

bool ImportFileStyleDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    setWindowTitle(tr("从文件导入号码"));
    lineFormat_->setChecked(true);
    return true;
}

void ImportFileStyleDlg::chooseFile() {
    const QString file = chooser_ ? chooser_() : QString();
    if (file.isEmpty())
        return;
    chosenPath_ = file.toStdString();
    path_->setText(file);
}

NumberFileFormat ImportFileStyleDlg::chosenFormat() const {
    return lineFormat_->isChecked() ? NumberFileFormat::OneNumberPerLine
                                    : NumberFileFormat::FreeText;
}

void ImportFileStyleDlg::accept() {
    if (runner_->isRunning() || closing_)
        return;
    importChosenFile();
}

void ImportFileStyleDlg::reject() {
    // While an import runs, closing the dialog cancels it; the dialog closes
    // with the count once the import has stopped.
    if (runner_->isRunning()) {
        runner_->cancel();
        return;
    }
    BaseSkinDialog::reject();
}

void ImportFileStyleDlg::importChosenFile() {
    initDialog();
    // A path typed into the box counts like a chosen one.
    chosenPath_ = path_->text().toStdString();
    const NumberFileFormat format = chosenFormat();
    const std::string path = chosenPath_;
    NumberImporter importer(token_);
    importer.setDropKnownNumbers(dropKnown_->isChecked());

    for (QWidget* control : {static_cast<QWidget*>(path_), static_cast<QWidget*>(browse_),
                             static_cast<QWidget*>(lineFormat_), static_cast<QWidget*>(freeText_),
                             static_cast<QWidget*>(ok_), static_cast<QWidget*>(dropKnown_)})
        control->setEnabled(false);
    const auto result =
        runner_->run([&importer, path, format](const NumberFileReader::Progress& progress,
                                               std::stop_token stop) {
            return importer.importFile(path, format, progress, stop);
        });

    closing_ = true;
    BaseSkinDialog::accept();
    if (result.unreadable) {
        MessageBox::warning(parentWidget(),
                            path.empty()
                                ? tr("没有选择文件！")
                                : tr("无法读取文件：%1").arg(QString::fromStdString(path)));
        return;
    }
    MessageBox::information(parentWidget(), resultText(result), skippedDetails(result));
}
