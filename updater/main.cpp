#include "mainwindow.h"

#include "buildsettings.h"
#include "launcherfolders.h"
#include "launcherlanguage.h"
#include "screenfit.h"
#include "updaterlog.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QTranslator>

namespace {

// This platform's update folder under the built-in address, or under the one after
// --update-url (tests point it at a local server; what it serves must still be signed).
QUrl updateFolderUrl(const QStringList &arguments)
{
    const int option = arguments.indexOf(QStringLiteral("--update-url"));
    QString base = option > 0 && option + 1 < arguments.size() ? arguments[option + 1]
                                                               : QString::fromUtf8(BuildSettings::updateUrl);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base + QLatin1String(BuildSettings::updatePlatform) + QLatin1Char('/'), QUrl::TolerantMode);
}

} // namespace

int main(int argc, char *argv[])
{
    fitScaleToScreen(QSize(400, 65));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    startUpdaterLog(QDir(launcherFolders().logFolder).filePath(QStringLiteral("UpdaterLOG.txt")));
    // The player accepted the update in the launcher's language; English is what the texts are written in.
    QTranslator translator;
    if (launcherLanguage(settingsFilePath()) == QLatin1String("ru")
        && translator.load(QStringLiteral(":/updater/translations/updater_ru")))
        app.installTranslator(&translator);
    MainWindow window(updateFolderUrl(app.arguments()));
    qInfo().noquote() << placeOnScreen(&window);
    window.show();
    return app.exec();
}
