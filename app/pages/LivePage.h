#pragma once

#include "corekit/DateTime.h"
#include "shell/LiveEntryView.h"
#include "shell/SheetPage.h"

#include <QString>

class CTGroupBox;
class QTreeWidget;

// A page that follows the engine as it works: one entry per event with its
// time, its port and a line of text, newest at the bottom, kept only while
// the program runs. The tree holds at most 301 entries; each further event
// drops the oldest.
class LivePage : public SheetPage, public LiveEntryView {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 300; // beyond 301 the oldest goes
    static constexpr int IdTree = 1016;
    enum Column { TimeColumn, PortColumn, TextColumn };

    SheetPage* createPage(QWidget* parent) override;
    LiveEntryView* liveEntryView() override { return this; }
    // The group box fills the area less 8 pixels on every side; the tree sits
    // 18 pixels inside it, 36 narrower and 50 shorter.
    void resizePage(const QRect& area) override;

    // Adds one entry at the bottom: every feed of the page (this program's
    // ports, the events of other hosts) comes through here. A time that is
    // not valid (or the zero date) shows as now; an empty port stays empty.
    void addEntry(const Common::DateTime& time, const QString& port, const QString& text);
    // "Com3"; empty for port 0.
    static QString portText(int port);

    QTreeWidget* tree() const { return tree_; }
    CTGroupBox* groupBox() const { return group_; }
    int entryCount() const;
    // The text, time and port columns of the entry at index (0 the oldest).
    QString entryText(int index) const;
    QString entryTime(int index) const;
    QString entryPort(int index) const;

protected:
    LivePage(bool active, int templateId, const QString& groupCaption);

private:
    QString column(int index, Column column) const;

    int pageTemplate_;
    CTGroupBox* group_ = nullptr;
    QTreeWidget* tree_ = nullptr;
};
