#pragma once

#include "ApplicationCore.h"
#include "GlobalEvn.h"
#include "engine/LinkTimings.h"
#include "facade/ScopedStore.h"
#include "facade/SystemSettingOp.h"
#include "recstore/Records.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Link timings short enough for a test to see a whole send: a modem that
// does not answer fails within seconds, and an idle port looks again soon.
inline Engine::LinkTimings shortTimings() {
    Engine::LinkTimings t;
    t.commandMs = 3000;
    t.listingMs = 3000;
    t.promptMs = 3000;
    t.submitMs = 3000;
    t.deleteMs = 3000;
    t.idleMs = 100;
    t.hourMs = 3600; // speed 100: one message per 36 ms
    return t;
}

// A working directory of its own with a new database and the runtime built
// on it, as start-up builds it. The log goes to that directory too.
class PortsWorkspace {
public:
    PortsWorkspace() : previous_(QDir::currentPath()) {
        QDir::setCurrent(dir_.path());
        core_ = std::make_unique<ApplicationCore>();
        core_->initialize();
    }
    ~PortsWorkspace() {
        core_.reset();
        QDir::setCurrent(previous_);
    }
    PortsWorkspace(const PortsWorkspace&) = delete;
    PortsWorkspace& operator=(const PortsWorkspace&) = delete;

    ApplicationCore& core() { return *core_; }
    // The program ends and starts again on the same database.
    void restart() {
        core_.reset();
        core_ = std::make_unique<ApplicationCore>();
        core_->initialize();
    }
    std::string path(const std::string& name) const {
        return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    static void pointPortAt(int port, const std::string& device) {
        SystemSettingOp::getSingleton().setItemValue("Comport" + std::to_string(port) + "Device",
                                                     device);
    }

    static std::optional<DataMag::ComPortData> storedPort(int port) {
        const GlobalEvn& env = GlobalEvn::getSingleton();
        ScopedStore<DataMag::ComportDataSerialize> store(env.getDatabasePath(),
                                                         env.getDatabasePassword());
        DataMag::ComPortData row;
        if (!store || store->getComport(port, row) != 1)
            return std::nullopt;
        return row;
    }

    QStringList logLines() const {
        QFile file(QDir(dir_.path()).filePath(QStringLiteral("OstrelCardSms.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QString previous_;
    std::unique_ptr<ApplicationCore> core_;
};

// Polls every few milliseconds until find() yields a widget, then hands it
// to handle once. Gives up after ten seconds.
template <typename Widget>
void onNextWidget(std::function<Widget*()> find, std::function<void(Widget&)> handle) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    auto attempts = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, find, handle, attempts] {
        if (Widget* widget = find()) {
            timer->stop();
            timer->deleteLater();
            handle(*widget);
        } else if (++*attempts > 2000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Handles the next modal dialog of type Dialog once it is up, from inside the
// dialog's own event loop. A dialog the handler leaves open is closed with
// Cancel, so a failed check cannot hang the test.
template <typename Dialog> void onNextModal(std::function<void(Dialog&)> handle) {
    onNextWidget<Dialog>(
        [] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible() ? dialog : nullptr;
        },
        [handle](Dialog& dialog) {
            handle(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
}

// The same for the next popup menu; the menu is closed afterwards.
inline void onNextPopup(std::function<void(QMenu&)> handle) {
    onNextWidget<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                        [handle](QMenu& menu) {
                            handle(menu);
                            menu.close();
                        });
}
