#pragma once

#include "shell/SheetPage.h"

#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "黑名单": the numbers that get no more messages (opted out by a reply, or
// added here); lists, adds, removes, imports and exports them.
class BlacklistPage : public SheetPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = SheetPage::kPlaceholderTemplate;

    explicit BlacklistPage(bool active);

    SheetPage* createPage(QWidget* parent) override;
    bool activatePage() override;

    // File choosers for import and export; tests replace them.
    void setFileChoosers(std::function<QString()> open, std::function<QString()> save) {
        openChooser_ = std::move(open);
        saveChooser_ = std::move(save);
    }

    void refresh();
    // Adds the numbers in the number box; the number added.
    int addTyped();
    // Removes the selected rows' numbers; the number removed.
    int removeSelected();
    int importFile();
    bool exportFile();

    QTableWidget* table() const { return table_; }
    QLineEdit* numberBox() const { return number_; }

protected:
    bool onInitDialog() override;

private:
    void showProblem(const QString& text);

    QLineEdit* number_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* table_ = nullptr;
    std::function<QString()> openChooser_;
    std::function<QString()> saveChooser_;
};
