#include "shell/BlankSheetPage.h"

BlankSheetPage::BlankSheetPage(bool active, int templateId)
    : SheetPage(active), pageTemplate_(templateId) {}

SheetPage* BlankSheetPage::createPage(QWidget* parent) {
    return createPageWindow(parent, pageTemplate_);
}
