#include "shell/ADMainWebsitePage.h"

ADMainWebsitePage::ADMainWebsitePage() : SheetPage(false) {}

SheetPage* ADMainWebsitePage::createPage(QWidget* parent) {
    return createPageWindow(parent, kTemplateId);
}
