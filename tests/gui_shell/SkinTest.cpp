#include "SkinTest.h"

#include "TestPages.h"
#include "shell/CAboutDlg.h"
#include "skinkit/BaseSkinDialog.h"
#include "skinkit/CTGroupBox.h"
#include "skinkit/CThemed.h"
#include "skinkit/CTransparentStatic.h"
#include "skinkit/CUIThemeFile.h"
#include "skinkit/CoreClipBoard.h"
#include "skinkit/MessageBox.h"
#include "skinkit/OstrelTransparentCheckButton.h"
#include "skinkit/UiThemeLoader.h"

#include <QApplication>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

const QColor kLight(220, 235, 255);
const QColor kDark(190, 220, 255);

// A gradient is blended per row, so allow a step of rounding.
bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QByteArray colourXml(const char* appLinesR) {
    return QByteArray("<UI><STYLE VALUE=\"GRADIENT\"/><APPBACKDARK R=\"1\" G=\"2\" B=\"3\"/>"
                      "<APPLINES R=\"") +
           appLinesR + "\" G=\"5\" B=\"6\"/></UI>";
}

class PlainSkinDialog : public BaseSkinDialog {
public:
    PlainSkinDialog() : BaseSkinDialog(999) { resize(300, 400); }
};

class OwnTitleDialog : public BaseSkinDialog {
public:
    OwnTitleDialog() : BaseSkinDialog(998) {}

protected:
    bool onInitDialog() override {
        BaseSkinDialog::onInitDialog();
        setWindowTitle(QStringLiteral("检测端口"));
        return true;
    }
};

// The top and bottom rows of a window's own painting.
std::pair<QColor, QColor> topAndBottom(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    const int x = image.width() / 2;
    return {image.pixelColor(x, 0), image.pixelColor(x, image.height() - 1)};
}

} // namespace

void SkinTest::cleanup() {
    CThemed::SetThemeActive(true);
    MessageBox::setAutoAnswer(false);
    MessageBox::takeShownTexts();
}

void SkinTest::themeResourceHoldsTheEightColoursInOrder() {
    const UITHEME theme = UiThemeLoader::load();
    QCOMPARE(theme.nStyle, int(UITHEME::StyleGradient));
    const QColor expected[] = {{190, 220, 255}, {220, 235, 255}, {100, 170, 255}, {220, 235, 255},
                               {190, 220, 255}, {220, 235, 255}, {190, 220, 255}, {220, 235, 255}};
    const QColor actual[] = {theme.crAppBackDark,   theme.crAppBackLight,  theme.crAppLines,
                             theme.crMenuBack,      theme.crToolbarDark,   theme.crToolbarLight,
                             theme.crStatusBarDark, theme.crStatusBarLight};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(actual[i], expected[i]);
}

void SkinTest::themeFallsBackToFaceColours_data() {
    QTest::addColumn<bool>("themeActive");
    QTest::addColumn<QString>("path");
    QTest::newRow("visual theme off") << false << QStringLiteral(":/THREME_ID/329");
    QTest::newRow("resource missing") << true << QStringLiteral(":/THREME_ID/1");
}

void SkinTest::themeFallsBackToFaceColours() {
    QFETCH(bool, themeActive);
    QFETCH(QString, path);
    CThemed::SetThemeActive(themeActive);
    const UITHEME theme = UiThemeLoader::load(path);
    const QColor face = QApplication::palette().color(QPalette::Button);
    QCOMPARE(theme.nStyle, int(UITHEME::StylePlain));
    QCOMPARE(theme.crAppLines, QApplication::palette().color(QPalette::Dark));
    for (const QColor& c :
         {theme.crAppBackDark, theme.crAppBackLight, theme.crMenuBack, theme.crToolbarDark,
          theme.crToolbarLight, theme.crStatusBarDark, theme.crStatusBarLight})
        QCOMPARE(c, face);

    // A file that parses keeps the fallback for colours it leaves out; one
    // with a colour out of range is no theme at all.
    CUIThemeFile partial;
    QVERIFY(partial.LoadThemeText(colourXml("4")));
    UITHEME loaded;
    partial.GetTheme(loaded);
    QCOMPARE(loaded.crAppBackDark, QColor(1, 2, 3));
    QCOMPARE(loaded.crAppLines, QColor(4, 5, 6));
    QCOMPARE(loaded.crMenuBack, CUIThemeFile::fallbackTheme().crMenuBack);
    CUIThemeFile broken;
    QVERIFY(!broken.LoadThemeText(colourXml("300")));
    QVERIFY(!broken.LoadThemeText("<NOTUI/>"));
}

void SkinTest::skinnedWindowsPaintTheGradientLightToDark() {
    PlainSkinDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto [top, bottom] = topAndBottom(dialog);
    QVERIFY2(near(top, kLight), qPrintable(top.name()));
    QVERIFY2(near(bottom, kDark), qPrintable(bottom.name()));

    QWidget area;
    area.resize(500, 400);
    ProbePage page(true);
    page.createPage(&area);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    std::tie(top, bottom) = topAndBottom(page);
    QVERIFY2(near(top, kLight), qPrintable(top.name()));
    QVERIFY2(near(bottom, kDark), qPrintable(bottom.name()));
}

void SkinTest::withoutThemeTheGradientIsFlatFaceColour() {
    CThemed::SetThemeActive(false);
    const QColor face = QApplication::palette().color(QPalette::Button);
    PlainSkinDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto [top, bottom] = topAndBottom(dialog);
    QCOMPARE(top, face);
    QCOMPARE(bottom, face);
}

void SkinTest::aboutBoxTitleNamesItsPurpose() {
    CAboutDlg about;
    QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
    about.show();
    // Shown, the box names its purpose rather than the program.
    QCOMPARE(about.windowTitle(), QStringLiteral("关于Ostrel"));
    QVERIFY(!about.windowIcon().isNull());
    QCOMPARE(about.caption()->text(), QStringLiteral("Ostrel商务PelmoV1.0"));
    QTest::mouseClick(about.okButton(), Qt::LeftButton);
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

void SkinTest::dialogMaySetItsOwnTitleAfterInit() {
    OwnTitleDialog dialog;
    dialog.initDialog();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("检测端口"));
}

void SkinTest::transparentWidgetsShowTheParentsCurrentPixels_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("check button") << 0;
    QTest::newRow("label") << 1;
    QTest::newRow("group box") << 2;
}

void SkinTest::transparentWidgetsShowTheParentsCurrentPixels() {
    QFETCH(int, kind);
    PlainSkinDialog dialog;
    QWidget* widget = nullptr;
    if (kind == 0)
        widget = new OstrelTransparentCheckButton(QStringLiteral("按行"), &dialog);
    else if (kind == 1)
        widget = new CTransparentStatic(QStringLiteral("输入内容："), &dialog);
    else
        widget = new CTGroupBox(QStringLiteral("号码"), &dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // A point inside the widget, clear of its text and indicator, against
    // the dialog's own gradient on the same row, at two heights.
    for (int y : {20, 330}) {
        widget->setGeometry(10, y, 260, 60);
        const QImage image = dialog.grab().toImage();
        const QPoint inside(10 + 230, y + 40);
        const QColor under = image.pixelColor(inside);
        const QColor beside = image.pixelColor(290, inside.y());
        QVERIFY2(under == beside, qPrintable(under.name() + " vs " + beside.name()));
    }
    const QImage image = dialog.grab().toImage();
    QVERIFY(image.pixelColor(240, 60).red() > image.pixelColor(240, 370).red());
}

void SkinTest::messageBoxHooksAnswerAndRecord() {
    MessageBox::setNextAnswer(QMessageBox::No);
    QCOMPARE(MessageBox::question(nullptr, QStringLiteral("继续吗？")), QMessageBox::No);
    MessageBox::setAutoAnswer(true);
    QCOMPARE(MessageBox::information(nullptr, QStringLiteral("发送成功！")), QMessageBox::Ok);
    QCOMPARE(MessageBox::question(nullptr, QStringLiteral("删除？"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             QMessageBox::No);
    QCOMPARE(MessageBox::takeShownTexts(),
             (QStringList{QStringLiteral("继续吗？"), QStringLiteral("发送成功！"),
                          QStringLiteral("删除？")}));
    QVERIFY(MessageBox::takeShownTexts().isEmpty());
}

void SkinTest::clipboardRoundTripsText() {
    QWidget box;
    CoreClipBoard clipboard(&box);
    clipboard.setClipBoardContent("13800138000\r\n手机 13900139000");
    QCOMPARE(CoreClipBoard(&box).getClipboardContent(),
             std::string("13800138000\r\n手机 13900139000"));
    clipboard.setClipBoardContent("");
    QCOMPARE(clipboard.getClipboardContent(), std::string());
}
