#include "application.h"
#include "commandline.h"
#include "eventlog.h"
#include "launcherfolders.h"
#include "mainwindow.h"

#include <QPixmap>
#include <QSplashScreen>
#include <QThread>

int main(int argc, char *argv[])
{
    const InfoRequest request = infoRequest(argc, argv);
    if (request != InfoRequest::None) {
        // The answer needs no window, so no display either.
        QCoreApplication app(argc, argv);
        return printInfo(request);
    }
    Q_INIT_RESOURCE(resources);
    Application app(argc, argv);
    if (!app.lock()) {
        QSplashScreen splash(QPixmap(QStringLiteral(":/resources/images/manyInstancesError.png")),
                             Qt::WindowStaysOnTopHint);
        splash.show();
        app.processEvents();
        QThread::sleep(3);
        return -42;
    }
    const QString problem = makeLauncherFolders();
    if (!problem.isEmpty())
        writeLog(QStringLiteral("Init !! The launcher's folders are not all there, its files may not be kept: ") + problem);
    auto *window = new MainWindow();
    const int result = app.exec();
    delete window;
    return result;
}
