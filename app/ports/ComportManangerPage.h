#pragma once

#include "engine/LinkTimings.h"
#include "recstore/PortControlStore.h"
#include "shell/PortRowView.h"
#include "shell/ReportList.h"
#include "shell/SheetPage.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CTGroupBox;
class QMenu;
class QPushButton;
class QTableWidget;

namespace Engine {
struct PortEntry;
}

// Page 0, "发送端口": loads the configured ports and starts their workers when
// its window is created, shows one row per bound port, and starts and stops
// ports. Its context menu opens the configuration and the test message
// dialogs for the selected row.
class ComportManangerPage : public SheetPage, public PortRowView {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 313;
    static constexpr int kRowHeight = ReportList::kRowHeight;
    enum Column {
        ColPort,
        ColState,
        ColBand,
        ColSpeed,
        ColSuccess,
        ColFail,
        ColSignal,
        ColOperator,
        ColToday,
        ColHost,
        ColumnCount
    };
    enum MenuCommand { CmdConfigure = 32785, CmdTestMessage = 32786 };

    explicit ComportManangerPage(bool active = true);

    // The waits of the port links this page starts; set before createPage.
    void setLinkTimings(const Engine::LinkTimings& timings) { linkTimings_ = timings; }

    SheetPage* createPage(QWidget* parent) override;
    PortRowView* portRowView() override { return this; }
    void resizePage(const QRect& area) override;

    void addPortRow(Engine::PortEntry* entry) override;
    void refreshPortRow(Engine::PortEntry* entry) override;
    void showPortState(Engine::PortEntry* entry, int state, const std::string& reason) override;
    void showRemotePorts(const std::vector<DataMag::PortStatus>& ports) override;

    // The four buttons.
    void startCheckedPorts() { requestRun(false, true); }
    void startAllPorts() { requestRun(true, true); }
    void stopCheckedPorts() { requestRun(false, false); }
    void stopAllPorts() { requestRun(true, false); }
    // After a detection run: ports it found get a row (once their new
    // worker announces them), ports it removed lose theirs at once.
    void applyDetectedPorts();
    // The two menu commands, on the first selected row.
    void configureSelectedPort();
    void testSelectedPort();

    QTableWidget* portList() const { return list_; }

protected:
    bool onInitDialog() override;

private:
    void buildList();
    void loadPorts();
    void startPortWorkers();
    void fillRow(int row, const Engine::PortEntry& entry);
    // A port that another host drives: a row of its own, filled from the
    // database; starting or stopping it writes a request for its host.
    int remoteRow(int port);
    void fillRemoteRow(int row, const DataMag::PortStatus& status);
    // The port number of a row of another host's port; 0 for other rows.
    int remotePortAt(int row) const;
    void requestRemoteRun(int port, bool run);
    // Repaints the rows when the set of silent hosts changed.
    void followLostHosts();
    Engine::PortEntry* entryAt(int row) const;
    Engine::PortEntry* selectedEntry() const;
    void requestRun(bool allRows, bool run);
    // Stores the path as the port's device ("Comport<n>Device") when it changed.
    void saveDevicePath(const Engine::PortEntry& entry, const QString& path);
    // The setting "Comport<n>AutoStart" ("1": the port starts with the program).
    static bool autoStarts(int port);
    static void saveAutoStart(int port, bool on);
    void showContextMenu(const QPoint& position);
    QPushButton* addButton(const QString& name, const QString& text);

    Engine::LinkTimings linkTimings_;
    CTGroupBox* group_ = nullptr;
    QTableWidget* list_ = nullptr;
    std::vector<QPushButton*> buttons_;
    // The last trouble a link reported for its entry; it stays in the row
    // after the link stopped, until the operator starts or stops the port.
    struct Trouble {
        int state = 0;
        std::string reason;
    };
    std::map<const Engine::PortEntry*, Trouble> troubles_;
    // The ports of other hosts as the database last showed them.
    std::map<int, DataMag::PortStatus> remotePorts_;
    // The hosts the host watch found silent, as the rows show them.
    std::set<std::string> lostHosts_;
};
