#pragma once

#include "skinkit/UITHEME.h"

#include <QDialog>
#include <QIcon>

// Base of every modal dialog: program icon, the theme's gradient background
// and the fixed title "Ostrel商务Varnel".
//
// onInitDialog runs once, when the dialog is first shown (or initDialog is
// called). A derived dialog builds its controls in its constructor and, when
// it needs a title of its own, sets it in its onInitDialog override after
// calling BaseSkinDialog::onInitDialog.
class BaseSkinDialog : public QDialog {
    Q_OBJECT
public:
    static const QString& skinTitle();

    explicit BaseSkinDialog(int templateId, QWidget* parent = nullptr);

    int templateId() const { return templateId_; }
    const UITHEME& theme() const { return theme_; }
    QColor gradientDark() const { return gradientDark_; }
    QColor gradientLight() const { return gradientLight_; }
    bool coloursReady() const { return coloursReady_; }
    const QIcon& programIcon() const { return programIcon_; }

    // Runs the initialisation now if it has not run yet.
    void initDialog();

protected:
    virtual bool onInitDialog();

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int templateId_;
    QIcon programIcon_;
    QColor gradientDark_;
    QColor gradientLight_;
    bool coloursReady_ = false;
    UITHEME theme_;
    bool initialised_ = false;
};
