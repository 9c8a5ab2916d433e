#pragma once

#include "shell/SheetPage.h"

// Page 11, "关于Ostrel": what the program is for and who makes it.
class ADMainWebsitePage : public SheetPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 323;

    ADMainWebsitePage();

    SheetPage* createPage(QWidget* parent) override;
};
