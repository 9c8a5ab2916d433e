#include "shell/SheetPageManager.h"

#include "shell/SheetPage.h"

SheetPageManager::SheetPageManager(QWidget* parentView) : parentView_(parentView) {}

SheetPageManager::~SheetPageManager() {
    for (auto& [id, page] : pages_) {
        page->releasePage();
        page.reset();
    }
    pages_.clear();
    currentPage_ = nullptr;
}

bool SheetPageManager::addPage(std::unique_ptr<SheetPage> page, int id) {
    if (!page || pages_.contains(id))
        return false;
    page->setPageManager(this);
    pages_.emplace(id, std::move(page));
    return true;
}

SheetPage* SheetPageManager::getPage(int id) const {
    const auto it = pages_.find(id);
    return it == pages_.end() ? nullptr : it->second.get();
}

void SheetPageManager::createPages() {
    for (auto& [id, page] : pages_) {
        page->createPage(parentView_);
        if (page->isActive())
            currentPage_ = page.get();
        else
            page->hide();
    }
}

bool SheetPageManager::showPage(SheetPage* page) {
    if (!page) {
        if (currentPage_)
            currentPage_->setActive(false);
        currentPage_ = nullptr;
        return false;
    }
    if (!page->activatePage()) {
        currentPage_ = nullptr;
        return false;
    }
    if (currentPage_)
        currentPage_->setActive(false);
    currentPage_ = page;
    page->setActive(true);
    return true;
}

void SheetPageManager::activatePage(int id) {
    SheetPage* page = getPage(id);
    if (page && page->isActive())
        return;
    if (!deactivatePage())
        return;
    showPage(page);
}

bool SheetPageManager::deactivatePage() {
    return !currentPage_ || currentPage_->deactivatePage();
}

void SheetPageManager::resizePage(const QSize& size) {
    pageRect_ = QRect(QPoint(0, 0), size);
    if (!currentPage_)
        return;
    currentPage_->setGeometry(pageRect_);
    currentPage_->resizePage(pageRect_);
    currentPage_->update();
}
