#include "shell/Translations.h"

#include "corekit/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>

bool Translations::install(QCoreApplication& application, const QLocale& locale) {
    remove(application);
    // Qt's own texts (standard buttons, the file chooser) in the locale's
    // language; English is their source and needs no catalogue.
    auto qt = std::make_unique<QTranslator>();
    if (locale.language() != QLocale::English &&
        qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        application.installTranslator(qt.get());
        translators_.push_back(std::move(qt));
    }
    if (locale.language() == QLocale::Chinese)
        return false;
    // English for every other language: it is the one catalogue shipped.
    auto own = std::make_unique<QTranslator>();
    if (!own->load(QStringLiteral(":/i18n/ostrel_en.qm"))) {
        Common::logMessage("the English catalogue is missing; the window stays Chinese",
                           Common::LogLevelWarning);
        return false;
    }
    application.installTranslator(own.get());
    translators_.push_back(std::move(own));
    return true;
}

void Translations::remove(QCoreApplication& application) {
    for (const auto& translator : translators_)
        application.removeTranslator(translator.get());
    translators_.clear();
}
