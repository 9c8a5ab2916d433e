#pragma once

#include "shell/SheetPageTable.h"

#include <QWidget>
#include <memory>

class SheetPageManager;

// The right area: parent of every page window; the current page fills it.
class RightMainWindow : public QWidget {
    Q_OBJECT
public:
    explicit RightMainWindow(QWidget* parent = nullptr);
    // The pages go before the widget does, since the manager owns them.
    ~RightMainWindow() override;

    // Builds the page manager and the pages of table (once).
    void createPages(const SheetPageTable& table);
    SheetPageManager* pageManager() const { return manager_.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<SheetPageManager> manager_;
};
