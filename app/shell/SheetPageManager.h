#pragma once

#include "corekit/Singleton.h"

#include <QRect>
#include <QSize>
#include <map>
#include <memory>

class QWidget;
class SheetPage;

// Owns the right-hand pages by id and switches between them; at most one page
// is active, and it is the current page.
class SheetPageManager : public Common::Singleton<SheetPageManager> {
public:
    using PageMap = std::map<int, std::unique_ptr<SheetPage>>;

    explicit SheetPageManager(QWidget* parentView);
    // Releases and deletes the pages in ascending id.
    ~SheetPageManager() override;

    // Keeps page under id unless the id is taken; then page is dropped and
    // false returned.
    bool addPage(std::unique_ptr<SheetPage> page, int id);
    SheetPage* getPage(int id) const;
    // Creates every page's window under the parent view; the active page
    // becomes current, the others are hidden.
    void createPages();
    // Makes page current (null: no page is current). True when a page is now
    // current.
    bool showPage(SheetPage* page);

    // The navigation to the page of id: selecting the visible page changes
    // nothing; otherwise the current page is asked to step back (it may
    // refuse) and the page of id, or none, is shown.
    void activatePage(int id);
    // Asks the current page to step back; true when there is none or it agreed.
    bool deactivatePage();
    // The right area's new client size: the page rectangle and the current
    // page follow; hidden pages are placed when next activated.
    void resizePage(const QSize& size);

    SheetPage* getCurrentPage() const { return currentPage_; }
    const QRect& getPageRect() const { return pageRect_; }
    QWidget* getParentView() const { return parentView_; }
    const PageMap& pages() const { return pages_; }

private:
    PageMap pages_;
    SheetPage* currentPage_ = nullptr;
    QWidget* parentView_;
    QRect pageRect_;
};
