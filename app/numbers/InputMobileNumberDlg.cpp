#include "numbers/InputMobileNumberDlg.h"

#include "numbers/ImportProgressRunner.h"
#include "numbers/MobileEidit.h"
#include "numbers/NumberImporter.h"
#include "numbers/SharedMobileToken.h"
#include "ports/DialogUnits.h"
#include "skinkit/CTransparentStatic.h"

#include <QPushButton>

InputMobileNumberDlg::InputMobileNumberDlg(const Mp::MobileToken* token, QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent), token_(SharedMobileToken::get(token)) {
    setFixedSize(DialogUnits::size(447, 294));
    label_ = new CTransparentStatic(QStringLiteral("粘贴或手动输入号码(每行一个号码):"), this);
    label_->setGeometry(DialogUnits::rect(18, 16, 136, 11));
    box_ = new MobileEidit(&token_, this);
    box_->setObjectName(QStringLiteral("numbers"));
    box_->setGeometry(DialogUnits::rect(19, 28, 407, 204));
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box_->setTabChangesFocus(true);

    paste_ = new QPushButton(QStringLiteral("粘贴"), this);
    paste_->setGeometry(DialogUnits::rect(209, 246, 53, 15));
    paste_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setGeometry(DialogUnits::rect(282, 247, 50, 14));
    cancel_->setAutoDefault(false);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setGeometry(DialogUnits::rect(349, 247, 50, 14));
    ok_->setDefault(true);

    runner_ = new ImportProgressRunner(this);

    connect(paste_, &QPushButton::clicked, box_, &QPlainTextEdit::paste);
    connect(ok_, &QPushButton::clicked, this, &InputMobileNumberDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &InputMobileNumberDlg::reject);
}

InputMobileNumberDlg::~InputMobileNumberDlg() = default;

bool InputMobileNumberDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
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
