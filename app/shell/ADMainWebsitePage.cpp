#include "shell/ADMainWebsitePage.h"

#include "skinkit/CTransparentStatic.h"

#include <QVBoxLayout>

ADMainWebsitePage::ADMainWebsitePage() : SheetPage(false) {
    auto* caption = new CTransparentStatic(tr("Ostrel商务PelmoV1.0"), this);
    caption->setObjectName(QStringLiteral("caption"));
    QFont large = caption->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    caption->setFont(large);
    auto* about =
        new CTransparentStatic(tr("通过GSM短信猫群发短信，接收回复和状态回执。\n"
                                  "在“发送端口”页启动端口，在“预存队列”页输入内容后发送。"),
                               this);
    about->setObjectName(QStringLiteral("about"));
    about->setWordWrap(true);
    auto* company = new CTransparentStatic(tr("Ostrel 软件 版权所有"), this);
    company->setObjectName(QStringLiteral("company"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);
    layout->addWidget(caption);
    layout->addWidget(about);
    layout->addWidget(company);
    layout->addStretch(1);
}

SheetPage* ADMainWebsitePage::createPage(QWidget* parent) {
    return createPageWindow(parent, kTemplateId);
}
