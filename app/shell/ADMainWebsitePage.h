#pragma once

#include "shell/SheetPage.h"

// Page 11, "关于Ostrel": the place of the maker's web page, left blank.
class ADMainWebsitePage : public SheetPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 323;

    ADMainWebsitePage();

    SheetPage* createPage(QWidget* parent) override;
};
