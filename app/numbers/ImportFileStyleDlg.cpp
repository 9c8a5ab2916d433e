#include "numbers/ImportFileStyleDlg.h"

#include "numbers/ImportProgressRunner.h"
#include "numbers/NumberImporter.h"
#include "numbers/SharedMobileToken.h"
#include "ports/DialogUnits.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/MessageBox.h"
#include "skinkit/OstrelTransparentCheckButton.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString chooseWithFileDialog() {
    // No owner window and no default name or extension, like the template.
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                        QStringLiteral("Txt Files (*.txt);;CSV Files (*.csv)"));
}

} // namespace

ImportFileStyleDlg::ImportFileStyleDlg(const Mp::MobileToken* token, QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent), token_(SharedMobileToken::get(token)),
      chooser_(chooseWithFileDialog) {
    setFixedSize(DialogUnits::size(320, 200));
    fileGroup_ = new CTGroupBox(QStringLiteral("选择文件"), this);
    fileGroup_->setGeometry(DialogUnits::rect(26, 27, 266, 54));
    formatGroup_ = new CTGroupBox(QStringLiteral("文件内容格式"), this);
    formatGroup_->setGeometry(DialogUnits::rect(33, 102, 262, 43));

    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("path"));
    path_->setGeometry(DialogUnits::rect(35, 50, 216, 15));
    browse_ = new QPushButton(QStringLiteral("..."), this);
    browse_->setGeometry(DialogUnits::rect(254, 49, 22, 16));
    browse_->setAutoDefault(false);

    dropKnown_ = new QCheckBox(tr("去掉号码库中已有的号码"), this);
    dropKnown_->setObjectName(QStringLiteral("dropKnown"));
    dropKnown_->setGeometry(DialogUnits::rect(35, 86, 200, 12));
    dropKnown_->setChecked(true);

    lineFormat_ = new OstrelTransparentCheckButton(QStringLiteral("每行一个号码"), this);
    lineFormat_->setGeometry(DialogUnits::rect(55, 121, 71, 17));
    freeText_ = new OstrelTransparentCheckButton(QStringLiteral("杂乱无章的号码"), this);
    freeText_->setGeometry(DialogUnits::rect(165, 121, 88, 18));

    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setGeometry(DialogUnits::rect(163, 155, 50, 14));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setGeometry(DialogUnits::rect(77, 155, 50, 14));
    cancel_->setAutoDefault(false);

    runner_ = new ImportProgressRunner(this);

    connect(browse_, &QPushButton::clicked, this, &ImportFileStyleDlg::chooseFile);
    connect(ok_, &QPushButton::clicked, this, &ImportFileStyleDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &ImportFileStyleDlg::reject);
}

ImportFileStyleDlg::~ImportFileStyleDlg() = default;

QString ImportFileStyleDlg::resultText(int count) {
    return QStringLiteral("导入%1个号码").arg(count);
}

QString ImportFileStyleDlg::resultText(int count, int duplicates) {
    if (duplicates <= 0)
        return resultText(count);
    return resultText(count) + QStringLiteral("，去掉已有号码%1个").arg(duplicates);
}

bool ImportFileStyleDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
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
    MessageBox::information(parentWidget(),
                            resultText(result.count - result.duplicates, result.duplicates));
}
