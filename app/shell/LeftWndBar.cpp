#include "shell/LeftWndBar.h"

#include "shell/BlankWebView.h"
#include "shell/PageControllerBar.h"

#include <QResizeEvent>
#include <QSplitter>

LeftWndBar::LeftWndBar(const SheetPageTable& pages, QWidget* parent)
    : QWidget(parent), splitter_(new QSplitter(Qt::Vertical, this)),
      tree_(new PageControllerBar(pages, splitter_)), webView_(new BlankWebView(splitter_)) {
    splitter_->addWidget(tree_);
    splitter_->addWidget(webView_);
    splitter_->setChildrenCollapsible(false);
    splitter_->setStretchFactor(0, 1);
    splitter_->setSizes({kTreeHeight, kWebViewHeight});
    resize(kInitialWidth, kTreeHeight + kWebViewHeight);
}

void LeftWndBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The splitter sits 3 pixels in from the left, keeping the column's size.
    splitter_->setGeometry(3, 0, event->size().width(), event->size().height());
}
