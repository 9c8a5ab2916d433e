#include "numbers/InputMobileNumberDlg.h"

#include "numbers/ImportProgressRunner.h"
#include "numbers/MobileEidit.h"
#include "numbers/NumberImporter.h"
#include "numbers/SharedMobileToken.h"
#include "ports/DialogUnits.h"
#include "skinkit/CTransparentStatic.h"

#include <QBoxLayout>
#include <QPushButton>

InputMobileNumberDlg::InputMobileNumberDlg(const Mp::MobileToken* token, QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent), token_(SharedMobileToken::get(token)) {
    setMinimumSize(DialogUnits::size(447, 294));
    label_ = new CTransparentStatic(tr("粘贴或手动输入号码(每行一个号码):"), this);
    label_->setObjectName(QStringLiteral("caption"));
    box_ = new MobileEidit(&token_, this);
    box_->setObjectName(QStringLiteral("numbers"));
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box_->setTabChangesFocus(true);

    paste_ = new QPushButton(tr("粘贴"), this);
    paste_->setObjectName(QStringLiteral("paste"));
    paste_->setAutoDefault(false);
    cancel_ = new QPushButton(tr("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    ok_ = new QPushButton(tr("确定"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(paste_);
    buttons->addSpacing(DialogUnits::x(20));
    buttons->addWidget(cancel_);
    buttons->addSpacing(DialogUnits::x(17));
    buttons->addWidget(ok_);
    buttons->addSpacing(DialogUnits::x(10));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DialogUnits::x(18), DialogUnits::y(16), DialogUnits::x(18),
                               DialogUnits::y(14));
    layout->addWidget(label_);
    layout->addWidget(box_, 1);
    layout->addSpacing(DialogUnits::y(8));
    layout->addLayout(buttons);

    runner_ = new ImportProgressRunner(this);

    connect(paste_, &QPushButton::clicked, box_, &QPlainTextEdit::paste);
    connect(ok_, &QPushButton::clicked, this, &InputMobileNumberDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &InputMobileNumberDlg::reject);
}

InputMobileNumberDlg::~InputMobileNumberDlg() = default;

bool InputMobileNumberDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    setWindowTitle(tr("粘贴或手动输入号码"));
    box_->setTextLimit(kTextLimit);
    return true;
}

void InputMobileNumberDlg::accept() {
    if (runner_->isRunning() || closing_)
        return;
    const std::string text = box_->toPlainText().toStdString();
    if (!text.empty()) {
        const NumberImporter importer(token_);
        for (QWidget* control : {static_cast<QWidget*>(box_), static_cast<QWidget*>(paste_),
                                 static_cast<QWidget*>(ok_)})
            control->setEnabled(false);
        runner_->run(
            [&importer, &text](const NumberFileReader::Progress& progress, std::stop_token stop) {
                return importer.importText(text, progress, stop);
            });
    }
    closing_ = true;
    BaseSkinDialog::accept();
}

void InputMobileNumberDlg::reject() {
    if (runner_->isRunning()) {
        runner_->cancel();
        return;
    }
    BaseSkinDialog::reject();
}
