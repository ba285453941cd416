// Runs the launcher's update check against a given content host and, when a second argument
// is given, update folder address, and answers Yes, so a test can watch the process end and the
// updater start. The folder it is started in stands for the launcher's folder.
#include "launcherfolders.h"
#include "localdata.h"
#include "scripteddesktop.h"
#include "serverdata.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    setLauncherFolders(portableFolders(QDir::currentPath()));
    ScriptedDesktop desktop;
    desktop.answers.enqueue(true);
    LocalData localData(&desktop);
    ServerData serverData(&localData);
    const QStringList arguments = QCoreApplication::arguments();
    serverData.customHost = arguments.value(1);
    if (arguments.size() > 2)
        serverData.updateFolderUrl = arguments.at(2);
    serverData.CheckUpdate();
    return 3;
}
