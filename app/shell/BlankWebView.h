#pragma once

#include <QFrame>

// The place of the maker's web page under the navigation tree: a blank view.
class BlankWebView : public QFrame {
    Q_OBJECT
public:
    explicit BlankWebView(QWidget* parent = nullptr);
};
