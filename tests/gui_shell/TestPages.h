#pragma once

#include "shell/BlankSheetPage.h"
#include "shell/LiveEntryView.h"
#include "shell/PortRowView.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

// A page that counts how the manager drives it; it may refuse to step back.
class ProbePage : public BlankSheetPage {
public:
    explicit ProbePage(bool active = false) : BlankSheetPage(active, 399) {}

    bool activatePage() override {
        ++activations;
        return BlankSheetPage::activatePage();
    }
    bool deactivatePage() override {
        ++deactivations;
        if (refuseDeactivation)
            return false;
        return BlankSheetPage::deactivatePage();
    }

    int activations = 0;
    int deactivations = 0;
    bool refuseDeactivation = false;
};

// Page 0 stand-in: keeps the rows the frame adds.
class PortsProbePage : public ProbePage, public PortRowView {
public:
    PortsProbePage() : ProbePage(true) {}
    PortRowView* portRowView() override { return this; }

    void addPortRow(Engine::PortEntry* entry) override {
        rows.insert(entry);
        ++added;
    }
    void refreshPortRow(Engine::PortEntry* entry) override {
        ++refreshes;
        if (rows.contains(entry))
            ++rowsRedrawn;
    }

    std::set<Engine::PortEntry*> rows; // GUI thread only
    std::atomic<int> added{0};
    std::atomic<int> refreshes{0};
    int rowsRedrawn = 0;
};

// Live page stand-in: remembers which record it was given and its text.
class LiveProbePage : public ProbePage, public LiveEntryView {
public:
    LiveEntryView* liveEntryView() override { return this; }
    void addLiveEntry(const DataMag::SmsInfoData& record, int port) override {
        take(&record, record.Mobile, port);
    }
    void addLiveEntry(const DataMag::SmsStatus& record, int port) override {
        take(&record, record.Mobile, port);
    }
    void addLiveEntry(const DataMag::ReplyMessage& record, int port) override {
        take(&record, record.Mobile, port);
    }

    std::vector<const void*> records;
    std::vector<std::string> mobiles;
    std::vector<int> ports;

private:
    void take(const void* record, const std::string& mobile, int port) {
        records.push_back(record);
        mobiles.push_back(mobile);
        ports.push_back(port);
    }
};
