// Installs the base game from an archive address into a folder, answering Yes, and ends the
// process at once, as closing the launcher's window does, once the partial archive holds the
// given number of bytes.
#include "eventlog.h"
#include "launcherfolders.h"
#include "localdata.h"
#include "scripteddesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdlib>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    // The launcher's files stay in the test's folder.
    setLauncherFolders(portableFolders(QDir::currentPath()));
    const QStringList arguments = QCoreApplication::arguments();
    ScriptedDesktop desktop;
    desktop.answers.enqueue(true);
    desktop.folderAnswers.enqueue(arguments.value(2));
    LocalData localData(&desktop);
    const QString partial = arguments.value(2) + QStringLiteral("/GameBaseFiles.zip.tavrix-partial");
    const qint64 quitAt = arguments.value(3).toLongLong();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [partial, quitAt] {
        if (QFileInfo(partial).size() >= quitAt) {
            QCoreApplication::quit();
            writeLog(QStringLiteral("Quit ## Exit has been requested."));
            std::exit(0);
        }
    });
    watch.start(1);
    localData.installBaseGame(arguments.value(1));
    // The download ended before the partial archive grew that large.
    return 3;
}
