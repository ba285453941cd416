#include "application.h"
#include "mainwindow.h"

#include <QPixmap>
#include <QSplashScreen>
#include <QThread>

int main(int argc, char *argv[])
{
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
    auto *window = new MainWindow();
    const int result = app.exec();
    delete window;
    return result;
}
