/*
 * Shows the ports in a table and lets the operator start, stop, configure and test them. Two kinds
 * of rows share the table: a local row carries a pointer to its PortEntry, a remote row the number
 * of a port driven by another host. A run request for a local port goes to the ComportManager,
 * while one for a remote port is written to the database and shown as pending until a status at
 * least as new arrives. Rows are painted from the entries or remotePorts_, combined with troubles_
 * and lostHosts_, so a change to that state has to be followed by a refill of the rows it touches.
 */
#include "ports/ComportManangerPage.h"

#include "ApplicationCore.h"
#include "GlobalEvn.h"
#include "corekit/DateTime.h"
#include "corekit/Log.h"
#include "engine/ComThread.h"
#include "engine/ComportManager.h"
#include "engine/HostWatch.h"
#include "engine/PortEntry.h"
#include "engine/PortLoader.h"
#include "engine/SerialPort.h"
#include "facade/ComportOp.h"
#include "facade/SmsDataInfoOp.h"
#include "facade/SystemSettingOp.h"
#include "mobparse/MobileToken.h"
#include "ports/ComportConfigDlg.h"
#include "ports/DecimalText.h"
#include "ports/PortStateText.h"
#include "ports/TestComportMsgDlg.h"
#include "shell/DatabaseCall.h"
#include "shell/ReportList.h"
#include "skinkit/CTGroupBox.h"

#include <QBoxLayout>
#include <QCursor>
#include <QGridLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

namespace {

// Both roles sit on the item in ColPort, and a row sets one of them. The role that is not set
// reads back as null or 0, which is how the handlers tell local rows from remote ones.
constexpr int kEntryRole = Qt::UserRole;
constexpr int kRemotePortRole = Qt::UserRole + 1;

QString number(int value) {
    return QString::fromStdString(DecimalText::fromInt(value));
}

} // namespace

ComportManangerPage::ComportManangerPage(bool active) : SheetPage(active) {
    // Created before the list and the buttons, so it lies below them in the stacking order and
    // does not cover them in the cell they share.
    group_ = new CTGroupBox(tr("端口列表"), this);
    group_->setObjectName(QStringLiteral("group"));
    list_ = new QTableWidget(0, ColumnCount, this);
    list_->setObjectName(QStringLiteral("ports"));
    // The connections below address the buttons by position, so the order of these four lines
    // decides which slot a button calls.
    buttons_.push_back(addButton(QStringLiteral("startChecked"), tr("启动选中")));
    buttons_.push_back(addButton(QStringLiteral("startAll"), tr("启动所有")));
    buttons_.push_back(addButton(QStringLiteral("stopChecked"), tr("停止选中")));
    buttons_.push_back(addButton(QStringLiteral("stopAll"), tr("停止所有")));
    connect(buttons_[0], &QPushButton::clicked, this, &ComportManangerPage::startCheckedPorts);
    connect(buttons_[1], &QPushButton::clicked, this, &ComportManangerPage::startAllPorts);
    connect(buttons_[2], &QPushButton::clicked, this, &ComportManangerPage::stopCheckedPorts);
    connect(buttons_[3], &QPushButton::clicked, this, &ComportManangerPage::stopAllPorts);

    // The group box and the controls share one cell: the box frames them.
    auto* row = new QHBoxLayout;
    row->setSpacing(30);
    row->addSpacing(74);
    for (QPushButton* button : buttons_)
        row->addWidget(button);
    row->addStretch(1);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(18, 18, 18, 18);
    inner->setSpacing(12);
    inner->addWidget(list_, 1);
    inner->addLayout(row);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(group_, 0, 0);
    grid->addLayout(inner, 0, 0);
}

QPushButton* ComportManangerPage::addButton(const QString& name, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setMinimumSize(100, 28);
    return button;
}

SheetPage* ComportManangerPage::createPage(QWidget* parent) {
    return createPageWindow(parent, kTemplateId);
}

bool ComportManangerPage::onInitDialog() {
    SheetPage::onInitDialog();
    // The table gets its columns first, then the entries are loaded, and the workers start last,
    // when there are entries to work on.
    buildList();
    loadPorts();
    startPortWorkers();
    // Owned by the page, so it stops when the page is destroyed. It looks for lost hosts every two
    // seconds.
    auto* hostTimer = new QTimer(this);
    hostTimer->setObjectName("lostHostsTimer");
    connect(hostTimer, &QTimer::timeout, this, &ComportManangerPage::followLostHosts);
    hostTimer->start(2000);
    return true;
}

void ComportManangerPage::followLostHosts() {
    Engine::ComportManager* manager = Engine::ComportManager::getSingletonPtr();
    Engine::HostWatch* watch = manager ? manager->hostWatch() : nullptr;
    // Without a manager or a watch the set is empty, so hosts shown as lost before go back to
    // their normal text.
    std::set<std::string> lost = watch ? watch->lostHosts() : std::set<std::string>();
    if (lost == lostHosts_)
        return;
    // Replaced before the rows are refilled, because fillRow() and fillRemoteRow() look hosts up
    // in this member. Remote rows are passed over by the first loop, where entryAt() gives null,
    // and handled by the second.
    lostHosts_ = std::move(lost);
    for (int row = 0; row < list_->rowCount(); ++row)
        if (const Engine::PortEntry* entry = entryAt(row))
            fillRow(row, *entry);
    for (const auto& [port, status] : remotePorts_)
        fillRemoteRow(remoteRow(port), status);
}

void ComportManangerPage::buildList() {
    // Fixed 25-pixel rows, grid lines, a check box per row, whole rows selected.
    list_->setHorizontalHeaderLabels({tr("端口号"), tr("状态"), tr("波特率"), tr("速度"),
                                      tr("成功数目"), tr("失败条数"), tr("信号"), tr("运营商"),
                                      tr("今日发送"), tr("主机")});
    // One width per column, in the order of the labels above. A column added without a width here
    // would get 0 and be invisible.
    const int widths[ColumnCount] = {200, 100, 100, 100, 100, 100, 100, 120, 100, 120};
    for (int column = 0; column < ColumnCount; ++column)
        list_->setColumnWidth(column, widths[column]);
    ReportList::applyStyle(*list_);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this,
            &ComportManangerPage::showContextMenu);
}

void ComportManangerPage::loadPorts() {
    // Adds no rows itself; a row appears when addPortRow() is called with an entry.
    Engine::loadPortEntries();
}

void ComportManangerPage::startPortWorkers() {
    ApplicationCore* core = ApplicationCore::getSingletonPtr();
    Engine::startPortWorkers(core ? core->getMainFrame() : nullptr, linkTimings_);
}

void ComportManangerPage::applyDetectedPorts() {
    ApplicationCore* core = ApplicationCore::getSingletonPtr();
    const Engine::PortTableChange change =
        Engine::reloadPortEntries(core ? core->getMainFrame() : nullptr, linkTimings_);
    // The removed pointers are compared here and not dereferenced.
    for (const Engine::PortEntry* removed : change.removed) {
        // The map is keyed by address, so a leftover trouble could otherwise show up on a later
        // entry created at the same address.
        troubles_.erase(removed);
        // Runs from the bottom up because removing a row moves the ones below it. Going upwards in
        // number, removing row 2 would bring row 3 to index 2 and the loop would step over it.
        for (int row = list_->rowCount() - 1; row >= 0; --row) {
            if (entryAt(row) == removed)
                list_->removeRow(row);
        }
    }
}

void ComportManangerPage::addPortRow(Engine::PortEntry* entry) {
    if (!entry)
        return;
    const int row = list_->rowCount();
    list_->insertRow(row);
    // The operator sees "Com3"; on Linux the device behind it is what to check.
    std::string path;
    callDatabase("looking up the device of Com" + std::to_string(entry->portNumber),
                 [&path, entry] { path = Engine::SerialPort::devicePathFor(entry->portNumber); });
    const QString device = QString::fromStdString(path);
    const QString tip = device.isEmpty() ? tr("Com%1：没有对应的设备").arg(entry->portNumber)
                                         : tr("Com%1 设备：%2").arg(entry->portNumber).arg(device);
    auto* first = new QTableWidgetItem(QStringLiteral("Com%1").arg(entry->portNumber));
    first->setFlags(first->flags() | Qt::ItemIsUserCheckable);
    first->setCheckState(Qt::Unchecked);
    // Stored as void*, and entryAt() casts it back to the same type. The table does not own the
    // entry, so the row has to go when the entry does; applyDetectedPorts() sees to that.
    first->setData(kEntryRole, QVariant::fromValue(static_cast<void*>(entry)));
    first->setToolTip(tip);
    list_->setItem(row, ColPort, first);
    // Each cell gets an item now, because fillRow() and saveDevicePath() use the items without
    // checking for null.
    for (int column = ColState; column < ColumnCount; ++column) {
        auto* item = new QTableWidgetItem;
        item->setToolTip(tip);
        list_->setItem(row, column, item);
    }
    fillRow(row, *entry);
    // A port set to start with the program starts as soon as its worker has it.
    if (autoStarts(entry->portNumber))
        Engine::ComportManager::requestRun(*entry, true);
}

namespace {
std::string autoStartSetting(int port) {
    // Port 3 gives "Comport3AutoStart". Reading and writing both build the key here, so they
    // cannot drift apart.
    return "Comport" + std::to_string(port) + "AutoStart";
}
} // namespace

bool ComportManangerPage::autoStarts(int port) {
    std::string value;
    callDatabase("reading " + autoStartSetting(port), [&value, port] {
        if (SystemSettingOp* settings = SystemSettingOp::getSingletonPtr())
            value = settings->getItemValue(autoStartSetting(port));
    });
    // Exactly "1" means on. A missing settings object or an empty value leaves the port off.
    return value == "1";
}

void ComportManangerPage::saveAutoStart(int port, bool on) {
    // Skips the write when nothing changes. A port that was never configured reads as off, so
    // leaving it off creates no setting.
    if (autoStarts(port) == on)
        return;
    callDatabase("writing " + autoStartSetting(port), [port, on] {
        SystemSettingOp::getSingleton().setItemValue(autoStartSetting(port), on ? "1" : "0");
    });
}

// Looks the row up by pointer each time, since row numbers shift when ports are removed. An entry
// without a row changes nothing.
void ComportManangerPage::refreshPortRow(Engine::PortEntry* entry) {
    for (int row = 0; row < list_->rowCount(); ++row) {
        if (entryAt(row) == entry) {
            fillRow(row, *entry);
            return;
        }
    }
}

void ComportManangerPage::showPortState(Engine::PortEntry* entry, int state,
                                        const std::string& reason) {
    const auto reported = static_cast<Engine::PortState>(state);
    // A trouble is remembered until Running is reported. Other states neither store nor clear it,
    // so the row keeps the reason while a link is between a failure and a working state.
    if (PortStateText::isTrouble(reported))
        troubles_[entry] = {state, reason};
    else if (reported == Engine::PortState::Running)
        troubles_.erase(entry);
    refreshPortRow(entry);
}

void ComportManangerPage::fillRow(int row, const Engine::PortEntry& entry) {
    QTableWidgetItem* stateItem = list_->item(row, ColState);
    const auto trouble = troubles_.find(&entry);
    const std::string host = entry.host();
    // The first match wins: a lost host hides a trouble, and a trouble hides the plain run state.
    // An entry with run flag 1 and a stored trouble shows the trouble. An empty host name never
    // counts as lost.
    if (!host.empty() && lostHosts_.count(host) != 0) {
        stateItem->setText(PortStateText::lostHost());
        stateItem->setToolTip(tr("主机 %1 长时间没有心跳").arg(QString::fromStdString(host)));
    } else if (trouble != troubles_.end()) {
        // Looked up in this branch alone, so repainting a row without trouble costs no database
        // call.
        std::string path;
        callDatabase(
            "looking up the device of Com" + std::to_string(entry.portNumber),
            [&path, &entry] { path = Engine::SerialPort::devicePathFor(entry.portNumber); });
        QString text = PortStateText::text(static_cast<Engine::PortState>(trouble->second.state),
                                           trouble->second.reason, path);
        // A link that still holds the port tries again by itself.
        if (entry.runFlag.load() != 0)
            text += tr("，重新连接中");
        stateItem->setText(text);
        // The path and the reason go in through a single arg() call, so a percent sign followed by
        // a digit in the path is not taken for a placeholder.
        stateItem->setToolTip(
            tr("Com%1 设备：%2（%3）")
                .arg(entry.portNumber)
                .arg(QString::fromStdString(path), QString::fromStdString(trouble->second.reason)));
    } else {
        stateItem->setText(entry.runFlag.load() != 0 ? tr("发送") : tr("停止"));
    }
    list_->item(row, ColBand)->setText(QString::fromStdString(entry.band()));
    list_->item(row, ColSpeed)->setText(number(entry.speed.load()));
    list_->item(row, ColSuccess)->setText(number(entry.successCount.load()));
    list_->item(row, ColFail)->setText(number(entry.failCount.load()));
    // One notice serves the signal and operator cells, so both show the same report.
    const Engine::HealthNotice health = entry.health();
    // A dBm value of 0 means there is no reading and leaves the cell empty; -71 shows as "-71
    // dBm".
    list_->item(row, ColSignal)
        ->setText(health.dbm() != 0 ? QStringLiteral("%1 dBm").arg(health.dbm()) : QString());
    QString network = QString::fromStdString(health.operatorName);
    // Not being ready takes precedence over a known operator name; the reason goes into the
    // tooltip below.
    if (!health.ready)
        network = QStringLiteral("未就绪");
    list_->item(row, ColOperator)->setText(network);
    list_->item(row, ColOperator)->setToolTip(QString::fromStdString(health.reason));
    // Without a positive limit the cell stays empty. With 12 sent and a limit of 200 it shows
    // "12/200".
    const int limit = entry.dailyLimit.load();
    list_->item(row, ColToday)
        ->setText(limit > 0 ? QStringLiteral("%1/%2").arg(entry.sentToday.load()).arg(limit)
                            : QString());
    // The ports this program drives are its own host's.
    if (const GlobalEvn* environment = GlobalEvn::getSingletonPtr())
        list_->item(row, ColHost)->setText(QString::fromStdString(environment->hostName()));
}

void ComportManangerPage::showRemotePorts(const std::vector<DataMag::PortStatus>& ports) {
    const Engine::ComportManager* manager = Engine::ComportManager::getSingletonPtr();
    for (const DataMag::PortStatus& status : ports) {
        if (manager && manager->findPortEntry(status.port))
            continue; // a worker of this program reports it
        // Creates the record when a port is seen for the first time. If requestRemoteRun() raised
        // the kept id to 8, a status that still carries 7 is skipped, and one with 8 replaces the
        // record.
        DataMag::PortStatus& kept = remotePorts_[status.port];
        // A request written here stays shown as pending until the database
        // has it.
        if (kept.requestId > status.requestId)
            continue;
        // The whole status is kept, because followLostHosts() repaints remote rows from it without
        // a new report.
        kept = status;
        fillRemoteRow(remoteRow(status.port), kept);
    }
}

// Returns the row of a remote port and appends one if there is none yet. Callers ask again each
// time instead of keeping the number, which changes when rows above are removed.
int ComportManangerPage::remoteRow(int port) {
    for (int row = 0; row < list_->rowCount(); ++row) {
        if (remotePortAt(row) == port)
            return row;
    }
    const int row = list_->rowCount();
    list_->insertRow(row);
    auto* first = new QTableWidgetItem(QStringLiteral("Com%1").arg(port));
    first->setFlags(first->flags() | Qt::ItemIsUserCheckable);
    first->setCheckState(Qt::Unchecked);
    // With just this role set, entryAt() returns null for the row, so the handlers for local ports
    // pass over it.
    first->setData(kRemotePortRole, port);
    list_->setItem(row, ColPort, first);
    for (int column = ColState; column < ColumnCount; ++column)
        list_->setItem(row, column, new QTableWidgetItem);
    return row;
}

void ComportManangerPage::fillRemoteRow(int row, const DataMag::PortStatus& status) {
    const QString host = QString::fromStdString(status.host);
    QString state;
    // A silent host's last report is stale: its ports show as lost.
    const bool lost = !status.host.empty() && lostHosts_.count(status.host) != 0;
    // The first match wins: lost host, open request, reported state, and unknown for state 0. An
    // open request therefore hides the older state. The device path is passed empty, since the
    // device belongs to the other host.
    if (lost)
        state = PortStateText::lostHost();
    else if (status.pending())
        state = status.wantRun ? tr("请求启动，等待主机%1").arg(host)
                               : tr("请求停止，等待主机%1").arg(host);
    else if (status.state != 0)
        state = PortStateText::text(static_cast<Engine::PortState>(status.state),
                                    status.stateReason, std::string());
    else
        state = tr("未知");
    QTableWidgetItem* stateItem = list_->item(row, ColState);
    stateItem->setText(state);
    // Starts as the time of the last report. A lost host replaces it, and so does an open request
    // whose requester is known; a request without one leaves the report time in place.
    QString tip;
    if (!status.stateTime.empty())
        tip = tr("主机%1报告于 %2").arg(host).arg(QString::fromStdString(status.stateTime));
    if (lost)
        tip = tr("主机 %1 长时间没有心跳").arg(host);
    else if (status.pending() && !status.requestedBy.empty())
        tip = tr("%1 于 %2 请求")
                  .arg(QString::fromStdString(status.requestedBy))
                  .arg(QString::fromStdString(status.requestedAt));
    stateItem->setToolTip(tip);
    // Signal, operator and today's count are not set for a remote row; those cells stay as
    // remoteRow() made them.
    list_->item(row, ColBand)->setText(QString::fromStdString(status.band));
    list_->item(row, ColSpeed)->setText(number(status.speed));
    list_->item(row, ColSuccess)->setText(number(status.successCount));
    list_->item(row, ColFail)->setText(number(status.failCount));
    list_->item(row, ColHost)->setText(host);
}

int ComportManangerPage::remotePortAt(int row) const {
    const QTableWidgetItem* item = list_->item(row, ColPort);
    // 0 stands for "not a remote row", so callers have to treat 0 as no port.
    return item ? item->data(kRemotePortRole).toInt() : 0;
}

void ComportManangerPage::requestRemoteRun(int port, bool run) {
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    // Has the form user@host, and is empty when there is no environment object.
    const std::string who =
        environment ? environment->getUserId() + "@" + environment->hostName() : std::string();
    // Stays false unless both store calls succeed, in which case the row is left as it was. A
    // failed initialize() also keeps requestRun() from being called.
    bool written = false;
    callDatabase("asking for Com" + std::to_string(port) + (run ? " to start" : " to stop"), [&] {
        const GlobalEvn& env = GlobalEvn::getSingleton();
        DataMag::PortControlStore store;
        written = store.initialize(env.getDatabasePath(), env.getDatabasePassword()) != 0 &&
                  store.requestRun(port, run, who) != 0;
    });
    if (!written)
        return;
    // Shown as pending until the port's host has applied it.
    DataMag::PortStatus& status = remotePorts_[port];
    status.port = port;
    status.wantRun = run;
    status.hasRequest = true;
    // One above both known ids, so showRemotePorts() does not replace this record with a status
    // read before the request. With request 4 and applied 6 the new id is 7.
    status.requestId = std::max(status.requestId, status.appliedId) + 1;
    status.requestedBy = who;
    status.requestedAt = Common::DateTime::now().toString();
    fillRemoteRow(remoteRow(port), status);
}

Engine::PortEntry* ComportManangerPage::entryAt(int row) const {
    const QTableWidgetItem* item = list_->item(row, ColPort);
    // An item without kEntryRole yields an invalid variant, and that converts to a null pointer.
    return item ? static_cast<Engine::PortEntry*>(item->data(kEntryRole).value<void*>()) : nullptr;
}

// Goes by the selected rows, not the check boxes, and takes the topmost one because selectedRows()
// promises no order. Null means nothing is selected or the topmost row is a remote port, so
// configuring and testing do nothing there.
Engine::PortEntry* ComportManangerPage::selectedEntry() const {
    int first = -1;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first < 0 ? nullptr : entryAt(first);
}

void ComportManangerPage::requestRun(bool allRows, bool run) {
    // The rows are collected first and acted on afterwards, so the walk through the table is over
    // before a request repaints it.
    std::vector<Engine::PortEntry*> taken;
    std::vector<int> remote;
    for (int row = 0; row < list_->rowCount(); ++row) {
        const QTableWidgetItem* item = list_->item(row, ColPort);
        // With allRows set the check boxes are ignored; otherwise an unticked row is skipped.
        if (!allRows && (!item || item->checkState() != Qt::Checked))
            continue;
        if (Engine::PortEntry* entry = entryAt(row))
            taken.push_back(entry);
        else if (const int port = remotePortAt(row); port != 0)
            remote.push_back(port);
    }
    // Another host's port: its host applies the request written here.
    for (const int port : remote)
        requestRemoteRun(port, run);
    // Rows change when the link reports the new state (WM_PORT_STATE); a port
    // whose worker has not bound it yet is left alone.
    for (Engine::PortEntry* entry : taken) {
        // The operator's request replaces whatever trouble the row showed.
        troubles_.erase(entry);
        Engine::ComportManager::requestRun(*entry, run);
    }
}

void ComportManangerPage::resizePage(const QRect&) {
    // The layout follows the page's size.
    update();
}

void ComportManangerPage::showContextMenu(const QPoint& position) {
    // Below the last row indexAt() gives an invalid index with row -1, and both commands are
    // disabled. The commands themselves act on the selection, not on this position.
    const bool onRow = list_->indexAt(position).row() >= 0;
    QMenu menu(this);
    QAction* configure = menu.addAction(tr("设置参数"));
    configure->setData(int(CmdConfigure));
    QAction* test = menu.addAction(tr("测试短信"));
    test->setData(int(CmdTestMessage));
    configure->setEnabled(onRow);
    test->setEnabled(onRow);
    connect(configure, &QAction::triggered, this, &ComportManangerPage::configureSelectedPort);
    connect(test, &QAction::triggered, this, &ComportManangerPage::testSelectedPort);
    // Blocks until the menu closes, which lets the menu live on the stack along with its actions.
    menu.exec(QCursor::pos());
}

void ComportManangerPage::configureSelectedPort() {
    Engine::PortEntry* entry = selectedEntry();
    if (!entry)
        return;
    // Taken before the dialog runs because OK writes the new flag straight into the entry, and the
    // old value would be gone.
    const int runFlagBefore = entry->runFlag.load();
    ComportConfigDlg dialog(entry, this);
    // Has to come before exec(), since the dialog copies the wish into its check box while it
    // initializes.
    dialog.setAutoStart(autoStarts(entry->portNumber));
    if (dialog.exec() != QDialog::Accepted)
        return;
    saveAutoStart(entry->portNumber, dialog.autoStart());
    // The device goes in first: a port started by this dialog opens it.
    saveDevicePath(*entry, dialog.devicePath());
    // The dialog just stores the flag; the worker is told here, and only if the flag changed.
    // Without a thread the new flag stays in the entry and nothing is posted.
    if (entry->runFlag.load() != runFlagBefore) {
        troubles_.erase(entry);
        if (Engine::ComThread* thread = entry->thread.load())
            thread->postRunRequest();
    }
    const int port = entry->portNumber;
    // Saves speed, number, user and band whether or not the run flag changed. The run flag and the
    // counters are not part of this call.
    callDatabase("saving the configuration of Com" + std::to_string(port), [entry, port] {
        ComportOp::getSingleton().updateComport(port, entry->speed.load(), entry->mobileNo(),
                                                entry->userId(), entry->band());
    });
}

void ComportManangerPage::saveDevicePath(const Engine::PortEntry& entry, const QString& path) {
    const int port = entry.portNumber;
    std::string current;
    callDatabase("looking up the device of Com" + std::to_string(port),
                 [&current, port] { current = Engine::SerialPort::devicePathFor(port); });
    const std::string wanted = path.toStdString();
    // Clearing the box does not remove a stored device: an empty path is ignored, as is one equal
    // to the current path.
    if (wanted.empty() || wanted == current)
        return;
    callDatabase("saving the device of Com" + std::to_string(port), [port, &wanted] {
        SystemSettingOp::getSingleton().setItemValue("Comport" + std::to_string(port) + "Device",
                                                     wanted);
    });
    // The tooltips made by addPortRow() still name the old device, so those of the whole row are
    // replaced.
    for (int row = 0; row < list_->rowCount(); ++row) {
        if (entryAt(row) != &entry)
            continue;
        const QString tip = tr("Com%1 设备：%2").arg(port).arg(QString::fromStdString(wanted));
        for (int column = 0; column < ColumnCount; ++column)
            list_->item(row, column)->setToolTip(tip);
    }
}

void ComportManangerPage::testSelectedPort() {
    Engine::PortEntry* entry = selectedEntry();
    if (!entry)
        return;
    TestComportMsgDlg dialog(entry, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Stays empty when there is no token object or the text yields no numbers, and then nothing is
    // queued.
    std::vector<std::string> numbers;
    if (const Mp::MobileToken* token = ApplicationCore::getSingleton().getMobileToken())
        token->exportMobileFromString(dialog.destinationText().toStdString(), numbers);
    if (numbers.empty())
        return;
    // The messages are tied to the selected port and put into the database; nothing is sent from
    // here.
    const int port = entry->portNumber;
    const std::string message = dialog.messageText().toStdString();
    callDatabase("queueing test messages for Com" + std::to_string(port),
                 [&] { SmsDataInfoOp::getSingleton().addComportSmsDatas(numbers, message, port); });
}
