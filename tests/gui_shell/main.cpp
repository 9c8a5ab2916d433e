#include "COstrelCardSmsApp.h"
#include "MainFrameTest.h"
#include "PageManagerTest.h"
#include "SkinTest.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OstrelCardSms"));
    // The program works in its current directory: give it a fresh one.
    QTemporaryDir workDir;
    if (!workDir.isValid() || !QDir::setCurrent(workDir.path()))
        return 2;
    COstrelCardSmsApp::initResources();

    int failures = 0;
    SkinTest skin;
    failures += QTest::qExec(&skin, argc, argv);
    PageManagerTest pages;
    failures += QTest::qExec(&pages, argc, argv);
    MainFrameTest frame;
    failures += QTest::qExec(&frame, argc, argv);
    return failures;
}
