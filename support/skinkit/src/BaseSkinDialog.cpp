#include "skinkit/BaseSkinDialog.h"

#include "skinkit/GraphicsMisc.h"
#include "skinkit/SkinResource.h"
#include "skinkit/UiThemeLoader.h"

#include <QPainter>

const QString& BaseSkinDialog::skinTitle() {
    static const QString title = QStringLiteral("Ostrel商务Varnel");
    return title;
}

BaseSkinDialog::BaseSkinDialog(int templateId, QWidget* parent)
    : QDialog(parent), templateId_(templateId),
      programIcon_(SkinResource::icon(SkinResource::kProgramIcon)), theme_(UiThemeLoader::load()) {
    // The gradient is painted in paintEvent; the style's own fill would only
    // be painted over.
    setAutoFillBackground(false);
}

void BaseSkinDialog::initDialog() {
    if (initialised_)
        return;
    initialised_ = true;
    onInitDialog();
}

bool BaseSkinDialog::onInitDialog() {
    if (!programIcon_.isNull())
        setWindowIcon(programIcon_);
    gradientDark_ = theme_.crAppBackDark;
    gradientLight_ = theme_.crAppBackLight;
    coloursReady_ = true;
    setWindowTitle(skinTitle());
    update();
    return true;
}

void BaseSkinDialog::showEvent(QShowEvent* event) {
    initDialog();
    QDialog::showEvent(event);
}

void BaseSkinDialog::paintEvent(QPaintEvent* event) {
    if (!coloursReady_) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    GraphicsMisc::DrawGradient(painter, rect(), gradientLight_, gradientDark_, false);
}
