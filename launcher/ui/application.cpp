#include "application.h"

#include <QDir>
#include <QStandardPaths>

Application::Application(int &argc, char **argv)
    : EventNestingApplication(argc, argv)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(folder);
    instanceGuard = std::make_unique<QLockFile>(folder + QStringLiteral("/Tavrix.OneInstance.lock"));
}

bool Application::lock()
{
    return instanceGuard->tryLock(0);
}
