#include "COstrelCardSmsApp.h"
#include "shell/CMainFrame.h"
#include "shell/DatabaseChoice.h"
#include "shell/TerminationSignals.h"
#include "shell/Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <optional>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OstrelCardSms"));
    QApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    // LANG/LC_* choose the window's language before any window is built.
    Translations translations;
    translations.install(application);

    QCommandLineParser parser;
    const QCommandLineOption quitAfter(
        QStringLiteral("quit-after-ms"),
        QStringLiteral("Close the main window this many milliseconds after start-up."),
        QStringLiteral("ms"));
    parser.addOption(quitAfter);
    const QCommandLineOption database(
        QStringLiteral("db"),
        QStringLiteral("The database: a file path, or a PostgreSQL URI postgresql://user@host/db "
                       "shared with other hosts (password from the URI, PGPASSFILE or "
                       "~/.pgpass). It is remembered for the next start."),
        QStringLiteral("path|uri"));
    parser.addOption(database);
    parser.setApplicationDescription(QStringLiteral(
        "Sends bulk SMS through GSM modems on serial ports. The database\n"
        "OstrelData.db (or the one --db names) and the log OstrelCardSms.log are in the\n"
        "working folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);

    const std::string databaseName = DatabaseChoice::choose(
        parser.isSet(database) ? std::optional<std::string>(parser.value(database).toStdString())
                               : std::nullopt);
    COstrelCardSmsApp program;
    if (!program.initInstance(databaseName))
        return 1;
    if (parser.isSet(quitAfter)) {
        bool ok = false;
        const int ms = parser.value(quitAfter).toInt(&ok);
        if (ok && ms >= 0)
            QTimer::singleShot(ms, program.mainFrame(), &QWidget::close);
    }
    // A desktop log-out or `kill` closes the program like the window's close button.
    TerminationSignals terminationSignals([&program] { program.mainFrame()->close(); });
    const int exitCode = QApplication::exec();
    return program.exitInstance(exitCode);
}
