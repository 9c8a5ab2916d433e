#include "ports/TestComportMsgDlg.h"

#include "engine/PortEntry.h"
#include "ports/DialogUnits.h"
#include "skinkit/CTransparentStatic.h"

#include <QPlainTextEdit>
#include <QPushButton>

TestComportMsgDlg::TestComportMsgDlg(Engine::PortEntry* entry, QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent),
      caption_(QStringLiteral("目标手机：（使用端口号Com%1发送）").arg(entry->portNumber)) {
    setFixedSize(DialogUnits::size(320, 200));

    captionLabel_ = new CTransparentStatic(this);
    captionLabel_->setObjectName(QString::number(IdCaption));
    captionLabel_->setGeometry(DialogUnits::rect(23, 20, 198, 9));

    destinationBox_ = new QPlainTextEdit(this);
    destinationBox_->setObjectName(QString::number(IdDestination));
    destinationBox_->setGeometry(DialogUnits::rect(22, 31, 279, 59));
    destinationBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    destinationBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* contentLabel = new CTransparentStatic(QStringLiteral("内容："), this);
    contentLabel->setObjectName(QStringLiteral("1024"));
    contentLabel->setGeometry(DialogUnits::rect(21, 94, 55, 9));

    messageBox_ = new QPlainTextEdit(this);
    messageBox_->setObjectName(QString::number(IdMessage));
    messageBox_->setGeometry(DialogUnits::rect(22, 105, 276, 51));
    messageBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    messageBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    messageBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* send = new QPushButton(QStringLiteral("发送"), this);
    send->setObjectName(QStringLiteral("1"));
    send->setGeometry(DialogUnits::rect(83, 162, 50, 14));
    send->setDefault(true);
    connect(send, &QPushButton::clicked, this, &TestComportMsgDlg::accept);
    auto* quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("2"));
    quit->setGeometry(DialogUnits::rect(165, 161, 50, 14));
    quit->setAutoDefault(false);
    connect(quit, &QPushButton::clicked, this, &TestComportMsgDlg::reject);
}

bool TestComportMsgDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    setWindowTitle(QStringLiteral("单端口测试短信"));
    captionLabel_->setText(caption_);
    return true;
}

void TestComportMsgDlg::accept() {
    destination_ = destinationBox_->toPlainText();
    message_ = messageBox_->toPlainText();
    BaseSkinDialog::accept();
}
