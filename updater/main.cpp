#include "mainwindow.h"

#include "buildsettings.h"
#include "launcherfolders.h"
#include "launcherlanguage.h"

#include <QApplication>
#include <QTranslator>

namespace {

// The built-in address, or the one after --archive-url (tests point it at a local server;
// what it serves must still carry a valid signature).
QUrl archiveUrl(const QStringList &arguments)
{
    const int option = arguments.indexOf(QStringLiteral("--archive-url"));
    const QString text = option > 0 && option + 1 < arguments.size() ? arguments[option + 1]
                                                                      : QString::fromUtf8(BuildSettings::updateArchiveUrl);
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The player accepted the update in the launcher's language; English is what the texts are written in.
    QTranslator translator;
    if (launcherLanguage(settingsFilePath()) == QLatin1String("ru")
        && translator.load(QStringLiteral(":/updater/translations/updater_ru")))
        app.installTranslator(&translator);
    MainWindow window(archiveUrl(app.arguments()));
    window.show();
    return app.exec();
}
