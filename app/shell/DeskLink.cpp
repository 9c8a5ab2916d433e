#include "shell/DeskLink.h"

#include "shell/LiveEntryView.h"
#include "shell/PortRowView.h"

#include <QMetaObject>

namespace {

std::string keyOf(const DataMag::SmsStatus& record) {
    return "status|" + record.Mobile + "|" + record.Status + "|" + record.ReceiveTime.toString();
}

std::string keyOf(const DataMag::ReplyMessage& record) {
    return "reply|" + record.Mobile + "|" + record.Message + "|" + record.ReceiveTime.toString();
}

} // namespace

bool DeskLink::RecentKeys::insert(std::string key) {
    if (!keys_.insert(key).second)
        return false;
    order_.push_back(std::move(key));
    if (order_.size() > kKept) {
        keys_.erase(order_.front());
        order_.pop_front();
    }
    return true;
}

DeskLink::DeskLink(PortRowView* ports, LiveEntryView* sending, LiveEntryView* statuses,
                   LiveEntryView* replies)
    : ports_(ports), sending_(sending), statuses_(statuses), replies_(replies),
      receiver_(std::make_unique<QObject>()) {}

DeskLink::~DeskLink() {
    if (control_)
        control_->stop();
    if (feed_)
        feed_->stop();
}

void DeskLink::start(const std::string& databasePath, const std::string& password) {
    if (feed_)
        return;
    QObject* receiver = receiver_.get();
    feed_ = std::make_unique<Engine::DeskFeed>(
        databasePath, password, [this, receiver](Engine::DeskUpdate update) {
            auto round = std::make_shared<Engine::DeskUpdate>(std::move(update));
            QMetaObject::invokeMethod(
                receiver, [this, round] { apply(*round); }, Qt::QueuedConnection);
        });
    feed_->start();
    control_ = std::make_unique<Engine::PortRemoteControl>(databasePath, password);
    control_->start();
}

void DeskLink::noteLocalState(int port, int state, const std::string& reason) {
    if (control_)
        control_->noteState(port, state, reason);
}

bool DeskLink::takeLocal(const DataMag::SmsStatus& record) {
    return shown_.insert(keyOf(record));
}

bool DeskLink::takeLocal(const DataMag::ReplyMessage& record) {
    return shown_.insert(keyOf(record));
}

void DeskLink::apply(const Engine::DeskUpdate& update) {
    if (ports_)
        ports_->showRemotePorts(update.ports);
    // The feed leaves out sends of this program's own ports already. Reports
    // and replies are stored without the port they came by (port 0: none shown).
    if (sending_) {
        for (const DataMag::SmsInfoData& record : update.sends)
            sending_->addLiveEntry(record, record.SentPort);
    }
    for (const DataMag::SmsStatus& record : update.statuses) {
        if (shown_.insert(keyOf(record)) && statuses_)
            statuses_->addLiveEntry(record, 0);
    }
    for (const DataMag::ReplyMessage& record : update.replies) {
        if (shown_.insert(keyOf(record)) && replies_)
            replies_->addLiveEntry(record, 0);
    }
}
