#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class SheetPage;
class SheetPageManager;

// One right-hand page: its id, the text of its navigation entry and the
// factory that constructs it (empty: the id has no page).
struct SheetPageSlot {
    int id;
    QString treeText;
    std::function<std::unique_ptr<SheetPage>()> make;
};
using SheetPageTable = std::vector<SheetPageSlot>;

// The program's pages, ids 0 to PAGE_COUNT - 1, in the order of the tree.
const SheetPageTable& sheetPageTable();

// Builds the page manager on the right-hand view, constructs the pages in id
// order and creates their windows.
std::unique_ptr<SheetPageManager> createSheetPages(QWidget* rightView,
                                                   const SheetPageTable& table = sheetPageTable());
