#include "ports/TestComportMsgDlg.h"

#include "engine/PortEntry.h"
#include "pages/MessageLength.h"
#include "ports/DialogUnits.h"
#include "skinkit/CTransparentStatic.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

TestComportMsgDlg::TestComportMsgDlg(Engine::PortEntry* entry, QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent),
      caption_(tr("目标手机：（使用端口号Com%1发送）").arg(entry->portNumber)) {
    setMinimumSize(DialogUnits::size(320, 200));

    captionLabel_ = new CTransparentStatic(this);
    captionLabel_->setObjectName(QStringLiteral("caption"));
    captionLabel_->setWordWrap(true);

    destinationBox_ = new QPlainTextEdit(this);
    destinationBox_->setObjectName(QStringLiteral("destination"));
    destinationBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    destinationBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* contentLabel = new CTransparentStatic(tr("内容："), this);
    contentLabel->setObjectName(QStringLiteral("contentLabel"));
    lengthLabel_ = new CTransparentStatic(this);
    lengthLabel_->setObjectName(QStringLiteral("length"));

    messageBox_ = new QPlainTextEdit(this);
    messageBox_->setObjectName(QStringLiteral("message"));
    messageBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    messageBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(messageBox_, &QPlainTextEdit::textChanged, this, &TestComportMsgDlg::showLength);

    auto* send = new QPushButton(tr("发送"), this);
    send->setObjectName(QStringLiteral("send"));
    send->setDefault(true);
    connect(send, &QPushButton::clicked, this, &TestComportMsgDlg::accept);
    auto* quit = new QPushButton(tr("退出"), this);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setAutoDefault(false);
    connect(quit, &QPushButton::clicked, this, &TestComportMsgDlg::reject);

    auto* contentRow = new QHBoxLayout;
    contentRow->addWidget(contentLabel);
    contentRow->addStretch(1);
    contentRow->addWidget(lengthLabel_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(send);
    buttons->addStretch(1);
    buttons->addWidget(quit);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(DialogUnits::x(22), DialogUnits::y(20), DialogUnits::x(22),
                               DialogUnits::y(12));
    layout->addWidget(captionLabel_);
    layout->addWidget(destinationBox_, 1);
    layout->addLayout(contentRow);
    layout->addWidget(messageBox_, 1);
    layout->addLayout(buttons);
    showLength();
}

void TestComportMsgDlg::showLength() {
    const MessageLength length = MessageLength::of(messageBox_->toPlainText());
    lengthLabel_->setText(tr("%1字，%2条").arg(length.units).arg(length.parts));
}

bool TestComportMsgDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    setWindowTitle(tr("单端口测试短信"));
    captionLabel_->setText(caption_);
    return true;
}

void TestComportMsgDlg::accept() {
    destination_ = destinationBox_->toPlainText();
    message_ = messageBox_->toPlainText();
    BaseSkinDialog::accept();
}
