#include "shell/BlankWebView.h"

#include "engine/ComportManager.h"
#include "engine/PortEntry.h"
#include "facade/SmsDataInfoOp.h"
#include "shell/DatabaseCall.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

int queueCount(int dataType) {
    int count = 0;
    if (SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr())
        callDatabase("counting the queue for the summary",
                     [&] { count = op->getSmsDataCount("DataType=" + std::to_string(dataType)); });
    return count;
}

} // namespace

BlankWebView::BlankWebView(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(summary_);

    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &BlankWebView::refreshSummary);
    timer_.start();
    refreshSummary();
}

void BlankWebView::refreshSummary() {
    int running = 0;
    int ports = 0;
    if (const Engine::ComportManager* manager = Engine::ComportManager::getSingletonPtr()) {
        for (const Engine::PortEntry* entry : manager->entries()) {
            ++ports;
            if (entry->runFlag.load() != 0)
                ++running;
        }
    }
    summary_->setText(tr("待发送：%1 条\n已发送：%2 条\n失败：%3 条\n运行端口：%4/%5")
                          .arg(queueCount(DataMag::SmsWaiting))
                          .arg(queueCount(DataMag::SmsSent))
                          .arg(queueCount(DataMag::SmsFailed))
                          .arg(running)
                          .arg(ports));
}

QString BlankWebView::summaryText() const {
    return summary_->text();
}
