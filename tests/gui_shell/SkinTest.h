#pragma once

#include <QObject>

class SkinTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void themeResourceHoldsTheEightColoursInOrder();
    void themeFallsBackToFaceColours_data();
    void themeFallsBackToFaceColours();
    void skinnedWindowsPaintTheGradientLightToDark();
    void withoutThemeTheGradientIsFlatFaceColour();
    void aboutBoxTitleNamesItsPurpose();
    void dialogMaySetItsOwnTitleAfterInit();
    void transparentWidgetsShowTheParentsCurrentPixels_data();
    void transparentWidgetsShowTheParentsCurrentPixels();
    void messageBoxHooksAnswerAndRecord();
    void clipboardRoundTripsText();
};
