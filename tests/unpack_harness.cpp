// Unpacks a base game archive into a folder as the launcher does, then prints how it ended and
// the process's peak resident memory: "finished 123456" or "failed 123456" (KiB).
#include "launcherfolders.h"
#include "localdata.h"
#include "memorybound.h"
#include "scripteddesktop.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    // The launcher's files stay in the test's folder.
    setLauncherFolders(portableFolders(QDir::currentPath()));
    const QStringList arguments = QCoreApplication::arguments();
    ScriptedDesktop desktop;
    LocalData localData(&desktop);
    QString outcome;
    QObject::connect(&localData, &LocalData::unpackFinished, [&outcome] {
        outcome = QStringLiteral("finished");
        QCoreApplication::quit();
    });
    QObject::connect(&localData, &LocalData::reInstallFailed, [&outcome] {
        outcome = QStringLiteral("failed");
        QCoreApplication::quit();
    });
    localData.unpackBaseGameArchive(arguments.value(2), arguments.value(1));
    app.exec();
#ifdef Q_OS_LINUX
    const qint64 peakKiB = peakResidentKiB(QCoreApplication::applicationPid());
#else
    const qint64 peakKiB = -1;
#endif
    std::printf("%s %lld\n", qPrintable(outcome), static_cast<long long>(peakKiB));
    return 0;
}
