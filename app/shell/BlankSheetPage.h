#pragma once

#include "shell/SheetPage.h"

// An empty skinned page: holds the place of a page with nothing to show yet.
class BlankSheetPage : public SheetPage {
    Q_OBJECT
public:
    BlankSheetPage(bool active, int templateId);

    SheetPage* createPage(QWidget* parent) override;

private:
    int pageTemplate_;
};
