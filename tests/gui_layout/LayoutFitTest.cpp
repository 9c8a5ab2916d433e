// Every dialog and page in Chinese and English, at 9, 11 and 14 points and at
// two screen sizes: no
// caption is cut off, no control lies outside its window, and a screenshot of
// each is kept for a look.
#include "PortsTestSupport.h"
#include "engine/PortEntry.h"
#include "numbers/ImportFileStyleDlg.h"
#include "numbers/InputMobileNumberDlg.h"
#include "numbers/SettingMobileHeaderDlg.h"
#include "pages/SendSettingsDlg.h"
#include "pages/SystemSettingsDlg.h"
#include "ports/ComportConfigDlg.h"
#include "ports/DoCheckComportDlg.h"
#include "ports/TestComportMsgDlg.h"
#include "shell/CAboutDlg.h"
#include "shell/SheetPage.h"
#include "shell/SheetPageTable.h"
#include "shell/Translations.h"
#include "skinkit/MessageBox.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

struct Screen {
    int width;
    int height;
};

// The part of the main window the pages get: the screen less the navigation
// tree, the menu, tool and status bars.
QSize pageArea(const Screen& screen) {
    return {screen.width - 200, screen.height - 120};
}

bool insideCompositeControl(const QWidget* widget, const QWidget* top) {
    for (const QWidget* p = widget->parentWidget(); p != nullptr && p != top;
         p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    }
    return false;
}

// The width a control needs to show its whole caption; 0 for a control
// without one.
int neededWidth(const QWidget* widget) {
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || label->wordWrap())
            return 0;
        const int frame = label->width() - label->contentsRect().width();
        return metrics.horizontalAdvance(label->text()) + frame;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title().isEmpty() ? 0 : metrics.horizontalAdvance(group->title()) + 16;
    return 0;
}

bool isControl(const QWidget* widget) {
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractScrollArea*>(widget) ||
           qobject_cast<const QProgressBar*>(widget);
}

// "name: what is wrong" for every control that is cut off.
QStringList faultsOf(QWidget* top) {
    QStringList faults;
    const QRect bounds = top->rect();
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(top) || !isControl(widget) || insideCompositeControl(widget, top))
            continue;
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        if (name.startsWith(QLatin1String("qt_")))
            continue;
        const int needed = neededWidth(widget);
        if (needed > widget->width())
            faults << QStringLiteral("%1: needs %2 px, has %3")
                          .arg(name)
                          .arg(needed)
                          .arg(widget->width());
        const QRect placed(widget->mapTo(top, QPoint(0, 0)), widget->size());
        if (!bounds.contains(placed))
            faults << QStringLiteral("%1: lies outside the window").arg(name);
        if (widget->height() < widget->minimumSizeHint().height() && !qobject_cast<QLabel*>(widget))
            faults << QStringLiteral("%1: squeezed to %2 px high").arg(name).arg(widget->height());
    }
    return faults;
}

void saveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(OSTREL_SCREENSHOT_DIR));
    const QString tag = qEnvironmentVariable("OSTREL_SCREENSHOT_TAG", QStringLiteral("dpr1"));
    widget->grab().save(QStringLiteral(OSTREL_SCREENSHOT_DIR "/%1-%2.png").arg(name, tag));
}

} // namespace

class LayoutFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PortsWorkspace> workspace;
    QFont originalFont;
    Translations translations;

    void useFont(int points) {
        QFont font(QStringLiteral("WenQuanYi Zen Hei"));
        font.setPointSize(points);
        QApplication::setFont(font);
    }

private slots:
    void initTestCase() {
        originalFont = QApplication::font();
        workspace = std::make_unique<PortsWorkspace>();
        MessageBox::setAutoAnswer(true);
    }
    void cleanupTestCase() {
        translations.remove(*qApp);
        QApplication::setFont(originalFont);
        workspace.reset();
    }

    void sizes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("screenHeight");
        for (const char* language : {"zh", "en"})
            for (int points : {9, 11, 14})
                for (const Screen screen : {Screen{1024, 768}, Screen{1920, 1080}})
                    QTest::addRow("%s-%dpt-%dx%d", language, points, screen.width, screen.height)
                        << QString::fromLatin1(language) << points << screen.width << screen.height;
    }

    // The language of the row: the English catalogue for "en".
    void useLanguage(const QString& language) {
        if (language == QLatin1String("en"))
            QVERIFY(translations.install(*qApp, QLocale(QLocale::English, QLocale::UnitedStates)));
        else
            translations.install(*qApp, QLocale(QLocale::Chinese, QLocale::China));
    }

    void englishCatalogueTranslatesTheWindow() {
        QVERIFY(translations.install(*qApp, QLocale(QLocale::English, QLocale::UnitedStates)));
        CAboutDlg about;
        QCOMPARE(about.okButton()->text(), QStringLiteral("OK"));
        translations.install(*qApp, QLocale(QLocale::Chinese, QLocale::China));
        CAboutDlg chinese;
        QCOMPARE(chinese.okButton()->text(), QStringLiteral("确定"));
    }

    void everyDialogShowsItsCaptionsWhole_data() { sizes_data(); }
    void everyDialogShowsItsCaptionsWhole() {
        QFETCH(QString, language);
        QFETCH(int, points);
        QFETCH(int, screenWidth);
        QFETCH(int, screenHeight);
        useFont(points);
        useLanguage(language);
        Engine::PortEntry entry;
        entry.portNumber = 3;
        const Mp::MobileToken* token = workspace->core().getMobileToken();
        const std::vector<std::pair<QString, std::function<std::unique_ptr<QDialog>()>>> dialogs{
            {"about", [] { return std::make_unique<CAboutDlg>(); }},
            {"port-config", [&] { return std::make_unique<ComportConfigDlg>(&entry); }},
            {"port-test", [&] { return std::make_unique<TestComportMsgDlg>(&entry); }},
            {"port-detect", [] { return std::make_unique<DoCheckComportDlg>(); }},
            {"import-file", [&] { return std::make_unique<ImportFileStyleDlg>(token); }},
            {"input-numbers", [&] { return std::make_unique<InputMobileNumberDlg>(token); }},
            {"carrier-prefixes", [] { return std::make_unique<SettingMobileHeaderDlg>(); }},
            {"send-settings", [] { return std::make_unique<SendSettingsDlg>(); }},
            {"system-settings", [] { return std::make_unique<SystemSettingsDlg>(); }},
        };
        QStringList faults;
        for (const auto& [name, make] : dialogs) {
            std::unique_ptr<QDialog> dialog = make();
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            if (dialog->width() > screenWidth || dialog->height() > screenHeight)
                faults << name + QStringLiteral(": larger than the screen");
            for (const QString& fault : faultsOf(dialog.get()))
                faults << name + QStringLiteral(" / ") + fault;
            if (screenWidth == 1024)
                saveScreenshot(dialog.get(),
                               QStringLiteral("%1-%2-%3pt").arg(name, language).arg(points));
            dialog->reject();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void everyPageShowsItsCaptionsWhole_data() { sizes_data(); }
    void everyPageShowsItsCaptionsWhole() {
        QFETCH(QString, language);
        QFETCH(int, points);
        QFETCH(int, screenWidth);
        QFETCH(int, screenHeight);
        useFont(points);
        useLanguage(language);
        const QSize area = pageArea({screenWidth, screenHeight});
        QStringList faults;
        for (const SheetPageSlot& slot : sheetPageTable()) {
            QWidget host;
            host.resize(area);
            std::unique_ptr<SheetPage> page = slot.make();
            QVERIFY(page->createPage(&host) != nullptr);
            page->setGeometry(QRect(QPoint(0, 0), area));
            page->resizePage(QRect(QPoint(0, 0), area));
            page->show();
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            if (page->layout() != nullptr)
                page->layout()->activate();
            const QString name = QStringLiteral("page%1").arg(slot.id);
            for (const QString& fault : faultsOf(page.get()))
                faults << name + QStringLiteral(" / ") + fault;
            if (screenWidth == 1024)
                saveScreenshot(page.get(),
                               QStringLiteral("%1-%2-%3pt").arg(name, language).arg(points));
            page->releasePage();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(LayoutFitTest)
#include "LayoutFitTest.moc"
