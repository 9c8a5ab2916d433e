#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <memory>

class COstrelCardSmsApp;

// Records the URLs the frame asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void openUrl(const QUrl& url) { opened.append(url); }
};

class MainFrameTest : public QObject {
    Q_OBJECT
public:
    MainFrameTest();
    ~MainFrameTest() override;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startsWithPageZeroAndNoEntrySelected();
    void eachEntryShowsItsPageAtTheAreaSize();
    void aPageHiddenDuringAResizeFitsWhenShown();
    void anEntryWithoutAPageHidesTheCurrentPage();
    void anyTitleShowsTheFixedTitle();
    void menuHasItsPopupsItemsAndPrompts();
    void barsHaveTheirFixedContent();
    void commandsRunTheirRegisteredHandlers();
    void webCommandsOpenOnlyWebPages();
    void aboutCommandShowsTheSkinnedAboutBox();
    void newAndOpenDoNoHarm();
    void recordMessagesReachTheirPageAndAreFreed_data();
    void recordMessagesReachTheirPageAndAreFreed();
    void portStateSetsTheRunFlagAndRefreshesTheRow();
    void portBoundIsHandledBeforeTheWorkerGoesOn();
    void sendingWhileTheWindowClosesDoesNotBlock();
    void grabScreens();

private:
    std::unique_ptr<COstrelCardSmsApp> app_;
};
