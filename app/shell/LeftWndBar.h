#pragma once

#include "shell/SheetPageTable.h"

#include <QWidget>

class BlankWebView;
class PageControllerBar;
class QSplitter;

// The left column: the navigation tree above the blank web view.
class LeftWndBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 180;
    static constexpr int kTreeHeight = 480;
    static constexpr int kWebViewHeight = 100;

    explicit LeftWndBar(const SheetPageTable& pages, QWidget* parent = nullptr);

    PageControllerBar* navigationTree() const { return tree_; }
    BlankWebView* webView() const { return webView_; }
    QSplitter* splitter() const { return splitter_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSplitter* splitter_;
    PageControllerBar* tree_;
    BlankWebView* webView_;
};
