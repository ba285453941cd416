#include "application.h"

#include <QDir>
#include <QIcon>
#include <QStandardPaths>

Application::Application(int &argc, char **argv)
    : EventNestingApplication(argc, argv)
{
    // The window's class and the desktop entry that the desktop matches it with.
    setApplicationName(QStringLiteral("Tavrix"));
    setDesktopFileName(QStringLiteral("org.tavrix.Tavrix"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/images/icon.png")));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(folder);
    instanceGuard = std::make_unique<QLockFile>(folder + QStringLiteral("/Tavrix.OneInstance.lock"));
}

bool Application::lock()
{
    return instanceGuard->tryLock(0);
}
