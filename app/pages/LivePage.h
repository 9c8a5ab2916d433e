#pragma once

#include "shell/LiveEntryView.h"
#include "shell/SheetPage.h"

#include <QString>

class CTGroupBox;
class QTreeWidget;

// A page that follows the engine as it works: one line of text per event,
// newest at the bottom, kept only while the program runs. The tree holds at
// most 301 lines; each further event drops the oldest.
class LivePage : public SheetPage, public LiveEntryView {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 300; // beyond 301 the oldest goes
    static constexpr int IdTree = 1016;

    SheetPage* createPage(QWidget* parent) override;
    LiveEntryView* liveEntryView() override { return this; }
    // The group box fills the area less 8 pixels on every side; the tree sits
    // 18 pixels inside it, 36 narrower and 50 shorter.
    void resizePage(const QRect& area) override;

    QTreeWidget* tree() const { return tree_; }
    CTGroupBox* groupBox() const { return group_; }
    int entryCount() const;
    QString entryText(int index) const;

protected:
    LivePage(bool active, int templateId, const QString& groupCaption);

    void addEntryText(const QString& text);

private:
    int pageTemplate_;
    CTGroupBox* group_ = nullptr;
    QTreeWidget* tree_ = nullptr;
};
