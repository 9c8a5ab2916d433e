#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>
#include <vector>

class QCoreApplication;

// The window's language: Chinese texts are the source; for any other locale
// the embedded English catalogue is installed, with Qt's own translations of
// the standard buttons and the file chooser in the same language.
class Translations {
public:
    // Installs the catalogues for locale on the application; false when the
    // window stays in its source language.
    bool install(QCoreApplication& application, const QLocale& locale = QLocale::system());
    // Takes them out again.
    void remove(QCoreApplication& application);

private:
    std::vector<std::unique_ptr<QTranslator>> translators_;
};
