#include "PageManagerTest.h"

#include "TestPages.h"
#include "shell/SheetPageManager.h"

#include <QPointer>
#include <QTest>

namespace {

class ReleaseLogPage : public ProbePage {
public:
    ReleaseLogPage(int id, std::vector<std::string>& log) : id_(id), log_(log) {}
    ~ReleaseLogPage() override { log_.push_back("delete " + std::to_string(id_)); }
    void releasePage() override { log_.push_back("release " + std::to_string(id_)); }

private:
    int id_;
    std::vector<std::string>& log_;
};

} // namespace

void PageManagerTest::addPageWithUsedIdKeepsTheFirst() {
    QWidget view;
    SheetPageManager manager(&view);
    auto first = std::make_unique<ProbePage>();
    auto second = std::make_unique<ProbePage>();
    SheetPage* kept = first.get();
    QPointer<SheetPage> dropped = second.get();

    QVERIFY(manager.addPage(std::move(first), 3));
    QVERIFY(!manager.addPage(std::move(second), 3));
    QCOMPARE(manager.getPage(3), kept);
    QVERIFY(dropped.isNull());
    QCOMPARE(manager.pages().size(), size_t(1));
    QCOMPARE(manager.getPage(4), nullptr);
}

void PageManagerTest::createPagesShowsOnlyTheActivePage() {
    QWidget view;
    view.resize(600, 400);
    SheetPageManager manager(&view);
    for (int id = 0; id < 3; ++id)
        manager.addPage(std::make_unique<ProbePage>(id == 1), id);
    manager.createPages();
    view.show();

    QCOMPARE(manager.getCurrentPage(), manager.getPage(1));
    for (int id = 0; id < 3; ++id) {
        SheetPage* page = manager.getPage(id);
        QCOMPARE(page->parentWidget(), &view);
        QCOMPARE(page->isVisible(), id == 1);
        QCOMPARE(page->geometry(), SheetPage::kPlacement);
    }
}

void PageManagerTest::navigationFollowsTheSwitchRules() {
    QWidget view;
    view.resize(700, 500);
    SheetPageManager manager(&view);
    for (int id = 0; id < 3; ++id)
        manager.addPage(std::make_unique<ProbePage>(id == 0), id);
    manager.createPages();
    manager.resizePage(view.size());
    view.show();
    auto* zero = static_cast<ProbePage*>(manager.getPage(0));
    auto* one = static_cast<ProbePage*>(manager.getPage(1));

    // The visible page selected again: nothing is asked of any page.
    manager.activatePage(0);
    QCOMPARE(zero->deactivations, 0);
    QCOMPARE(zero->activations, 0);

    // A page may refuse to step back; the switch then does not happen.
    zero->refuseDeactivation = true;
    manager.activatePage(1);
    QCOMPARE(manager.getCurrentPage(), zero);
    QVERIFY(!one->isVisible());
    zero->refuseDeactivation = false;

    manager.activatePage(1);
    QCOMPARE(manager.getCurrentPage(), one);
    QVERIFY(one->isActive() && one->isVisible());
    QVERIFY(!zero->isActive() && !zero->isVisible());
    QCOMPARE(one->geometry(), QRect(0, 0, 700, 500));

    // An id without a page: the current page goes and none takes its place.
    manager.activatePage(7);
    QCOMPARE(manager.getCurrentPage(), nullptr);
    QVERIFY(!one->isActive() && !one->isVisible());
    manager.resizePage(QSize(300, 200)); // with no current page: nothing to place

    manager.activatePage(0);
    QCOMPARE(manager.getCurrentPage(), zero);
    QCOMPARE(zero->geometry(), QRect(0, 0, 300, 200));
    QCOMPARE(zero->pageRect(), QRect(0, 0, 300, 200));
}

void PageManagerTest::releasesThenDeletesInAscendingId() {
    std::vector<std::string> log;
    {
        QWidget view;
        auto manager = std::make_unique<SheetPageManager>(&view);
        for (int id : {2, 0, 1})
            manager->addPage(std::make_unique<ReleaseLogPage>(id, log), id);
        manager->createPages();
        manager.reset();
    }
    const std::vector<std::string> expected{"release 0", "delete 0",  "release 1",
                                            "delete 1",  "release 2", "delete 2"};
    QCOMPARE(log, expected);
}
