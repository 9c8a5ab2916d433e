#pragma once

#include "skinkit/UITHEME.h"

#include <QRect>
#include <QWidget>

// Base of every right-hand page: a child window of the right area, shown
// while it is the page manager's current page, painted with the theme's
// gradient.
//
// A page builds its controls in its constructor or in onInitDialog (the
// override calls SheetPage::onInitDialog first), implements createPage as
// `return createPageWindow(parent, <its template id>);`, and lays its controls
// out in resizePage. Work that needs the window (loading rows, starting
// workers) belongs in onInitDialog, which runs inside createPage.
class LiveEntryView;
class PortRowView;
class SheetPageManager;

class SheetPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaceholderTemplate = 310;
    static constexpr QRect kPlacement{0, 0, 882, 633};

    explicit SheetPage(bool active);
    ~SheetPage() override;

    // Hides the page; false refuses the switch away from it.
    virtual bool deactivatePage();
    // Takes the manager's page rectangle, fills it and shows the page.
    virtual bool activatePage();
    // Called by the manager just before it deletes the page.
    virtual void releasePage();
    // Creates the page's window as a child of parent; the page, or null.
    virtual SheetPage* createPage(QWidget* parent) = 0;
    // Lays the page's controls out inside rect.
    virtual void resizePage(const QRect& rect);
    // The views of engine messages the page offers (none by default); the
    // main frame keeps them once the pages are made.
    virtual PortRowView* portRowView() { return nullptr; }
    virtual LiveEntryView* liveEntryView() { return nullptr; }

    // The manager that holds the page; set when it takes the page.
    void setPageManager(const SheetPageManager* manager) { manager_ = manager; }
    const SheetPageManager* pageManager() const { return manager_; }

    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    // The page rectangle last taken from the manager (x, y, width, height).
    const QRect& pageRect() const { return pageRect_; }
    const QRect& placement() const { return placement_; }
    int templateId() const { return templateId_; }
    // True once createPage made the window.
    bool isPageCreated() const { return created_; }

    const UITHEME& theme() const { return theme_; }
    QColor gradientDark() const { return gradientDark_; }
    QColor gradientLight() const { return gradientLight_; }
    bool coloursReady() const { return coloursReady_; }

protected:
    // The window creation every createPage shares: the page becomes a child
    // of parent and onInitDialog runs. Returns this, or null on failure.
    SheetPage* createPageWindow(QWidget* parent, int templateId);
    // Gradient colours from the theme, placement, shown only when active.
    virtual bool onInitDialog();

    void paintEvent(QPaintEvent* event) override;

private:
    const SheetPageManager* manager_ = nullptr;
    QRect placement_ = kPlacement;
    bool active_;
    QRect pageRect_;
    QColor gradientDark_;
    QColor gradientLight_;
    bool coloursReady_ = false;
    UITHEME theme_;
    int templateId_ = kPlaceholderTemplate;
    bool created_ = false;
};
