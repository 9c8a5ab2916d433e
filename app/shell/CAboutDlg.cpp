#include "shell/CAboutDlg.h"

#include "GlobalEvn.h"
#include "skinkit/CTransparentStatic.h"

#include <QPainter>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent)
    : BaseSkinDialog(kTemplateId, parent),
      caption_(new CTransparentStatic(QStringLiteral("Ostrel商务PelmoV" OSTREL_VERSION), this)),
      company_(new CTransparentStatic(QStringLiteral("Ostrel 软件 版权所有"), this)),
      ok_(new QPushButton(QStringLiteral("确定"), this)) {
    // The database in use (a server URI without its password).
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    auto* database = new CTransparentStatic(
        tr("Database: %1")
            .arg(QString::fromStdString(environment != nullptr ? environment->shownDatabaseName()
                                                               : std::string())),
        this);
    database->setObjectName(QStringLiteral("aboutDatabase"));
    database->setGeometry(20, 110, 340, 20);
    // The template's caption; the skinned title replaces it when shown.
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(380, 150);
    caption_->setGeometry(110, 40, 170, 20);
    company_->setGeometry(110, 70, 170, 20);
    ok_->setGeometry(290, 36, 72, 26);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

bool CAboutDlg::onInitDialog() {
    BaseSkinDialog::onInitDialog();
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
