#pragma once

#include <QObject>

class PageManagerTest : public QObject {
    Q_OBJECT
private slots:
    void addPageWithUsedIdKeepsTheFirst();
    void createPagesShowsOnlyTheActivePage();
    void navigationFollowsTheSwitchRules();
    void releasesThenDeletesInAscendingId();
};
