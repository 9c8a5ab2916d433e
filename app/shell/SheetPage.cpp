#include "shell/SheetPage.h"

#include "shell/SheetPageManager.h"
#include "skinkit/GraphicsMisc.h"
#include "skinkit/UiThemeLoader.h"

#include <QPainter>

SheetPage::SheetPage(bool active) : active_(active), theme_(UiThemeLoader::load()) {
    setAutoFillBackground(false);
}

SheetPage::~SheetPage() = default;

// The behaviour below is the one every page shares; a page overrides it only
// to add to it.
bool SheetPage::deactivatePage() {
    hide();
    return true;
}

bool SheetPage::activatePage() {
    if (manager_)
        pageRect_ = manager_->getPageRect();
    // A page whose window was never created has nothing to show; showing it
    // would open it as a window of its own.
    if (!created_)
        return true;
    setGeometry(pageRect_);
    resizePage(pageRect_);
    show();
    update();
    return true;
}

void SheetPage::releasePage() {}

void SheetPage::resizePage(const QRect&) {}

SheetPage* SheetPage::createPageWindow(QWidget* parent, int templateId) {
    if (!parent)
        return nullptr;
    templateId_ = templateId;
    setParent(parent);
    created_ = true;
    if (!onInitDialog()) {
        created_ = false;
        return nullptr;
    }
    return this;
}

bool SheetPage::onInitDialog() {
    gradientDark_ = theme_.crAppBackDark;
    gradientLight_ = theme_.crAppBackLight;
    coloursReady_ = true;
    setGeometry(placement_);
    setVisible(active_);
    return true;
}

void SheetPage::paintEvent(QPaintEvent* event) {
    if (!coloursReady_) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    GraphicsMisc::DrawGradient(painter, rect(), gradientLight_, gradientDark_, false);
}
