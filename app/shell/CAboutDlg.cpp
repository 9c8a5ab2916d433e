#include "shell/CAboutDlg.h"

#include "GlobalEvn.h"
#include "skinkit/CTransparentStatic.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent),
      caption_(new CTransparentStatic(tr("Ostrel商务PelmoV%1").arg(QStringLiteral(OSTREL_VERSION)),
                                      this)),
      company_(new CTransparentStatic(tr("Ostrel 软件 版权所有"), this)),
      ok_(new QPushButton(tr("确定"), this)) {
    // The database in use (a server URI without its password).
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    auto* database = new CTransparentStatic(
        tr("Database: %1")
            .arg(QString::fromStdString(environment != nullptr ? environment->shownDatabaseName()
                                                               : std::string())),
        this);
    database->setObjectName(QStringLiteral("aboutDatabase"));
    // A long path or address wraps rather than being cut.
    database->setWordWrap(true);
    // The template's caption; the skinned title replaces it when shown.
    setWindowTitle(tr("关于"));
    setMinimumSize(380, 150);
    caption_->setObjectName(QStringLiteral("caption"));
    company_->setObjectName(QStringLiteral("company"));
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    // The icon is painted at kIconPosition, left of the texts.
    auto* texts = new QVBoxLayout;
    texts->addWidget(caption_);
    texts->addWidget(company_);
    texts->addWidget(findChild<CTransparentStatic*>(QStringLiteral("aboutDatabase")));
    texts->addStretch(1);
    auto* okColumn = new QVBoxLayout;
    okColumn->addWidget(ok_);
    okColumn->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(110, 36, 18, 18);
    layout->setSpacing(10);
    layout->addLayout(texts, 1);
    layout->addLayout(okColumn);
}

bool CAboutDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
    setWindowTitle(tr("关于Ostrel"));
    if (!programIcon().isNull())
        setWindowIcon(programIcon());
    return true;
}

void CAboutDlg::paintEvent(QPaintEvent* event) {
    BaseSkinDialog::paintEvent(event);
    if (programIcon().isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(kIconPosition, programIcon().pixmap(32, 32));
}
