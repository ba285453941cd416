#include "application.h"

#include "eventlog.h"
#include "systemlanguage.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QTimer>
#include <QTranslator>

namespace {

// A later start asks with this line once it has read the running launcher's process id.
const QByteArray showRequest = QByteArrayLiteral("show");
constexpr int lineLimit = 1024;
// A later start waits no longer for a launcher that is busy or hung.
constexpr int answerWaitMs = 3000;

const char *const headingKey = "already_running";
const char *const shownKey = "already_running_shown";
const char *const switchKey = "already_running_switch";

QString catalogueText(const char *key)
{
    return QCoreApplication::translate("QObject", key);
}

// One line, without its line end; empty when none came within the wait.
QByteArray readLine(QLocalSocket &socket, QElapsedTimer &wait)
{
    while (!socket.canReadLine()) {
        const qint64 left = answerWaitMs - wait.elapsed();
        if (left <= 0 || socket.state() != QLocalSocket::ConnectedState || !socket.waitForReadyRead(int(left)))
            return {};
    }
    return socket.readLine(lineLimit).trimmed();
}

// The texts in the system's language, for when the running launcher does not answer.
QStringList textsOfTheSystem()
{
    QTranslator translator;
    translator.load(QStringLiteral(":/resources/translations/tavrix_") + systemLanguage());
    QCoreApplication::installTranslator(&translator);
    const QStringList texts{catalogueText(headingKey), catalogueText(switchKey)};
    QCoreApplication::removeTranslator(&translator);
    return texts;
}

} // namespace

Application::Application(int &argc, char **argv)
    : EventNestingApplication(argc, argv)
{
    // The window's class and the desktop entry that the desktop matches it with.
    setApplicationName(QStringLiteral("Tavrix"));
    setDesktopFileName(QStringLiteral("org.tavrix.Tavrix"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/images/icon.png")));
}

bool Application::lock()
{
    if (!instanceGuard.acquire())
        return false;
    if (laterStarts)
        return true;
    laterStarts = new QLocalServer(this);
    laterStarts->setSocketOptions(QLocalServer::UserAccessOption);
    const QString channel = SingleInstance::channelName();
    // What is left there belongs to a launcher that has ended: the guard is this one's now.
    QLocalServer::removeServer(channel);
    if (!laterStarts->listen(channel))
        writeLog(QStringLiteral("Init !! Later starts cannot reach this launcher: ") + laterStarts->errorString());
    connect(laterStarts, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *start = laterStarts->nextPendingConnection())
            answerLaterStart(start);
    });
    return true;
}

void Application::answerLaterStart(QLocalSocket *start)
{
    connect(start, &QLocalSocket::disconnected, start, &QObject::deleteLater);
    // One that says nothing is let go.
    QTimer::singleShot(answerWaitMs, start, [start] { start->abort(); });
    connect(start, &QLocalSocket::readyRead, start, [this, start] {
        if (!start->canReadLine())
            return;
        if (start->readLine(lineLimit).trimmed() != showRequest) {
            start->abort();
            return;
        }
        bringWindowToFront();
        // Before the catalogue is loaded the keys are all there is: the later start then
        // uses its own texts.
        QString heading = catalogueText(headingKey);
        QString line = catalogueText(shownKey);
        if (heading == QLatin1String(headingKey) || line == QLatin1String(shownKey))
            heading = line = QString();
        start->write(heading.toUtf8() + '\n' + line.toUtf8() + '\n');
        start->disconnectFromServer();
    });
    start->write(QByteArray::number(applicationPid()) + '\n');
}

void Application::bringWindowToFront()
{
    for (QWidget *widget : topLevelWidgets()) {
        auto *window = qobject_cast<QMainWindow *>(widget);
        if (!window || !window->isVisible())
            continue;
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        window->raise();
        window->activateWindow();
        // A question the window waits for stays above it.
        if (QWidget *modal = activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        writeLog(QStringLiteral("Init ## Another start of the launcher brought this window to the front."));
        return;
    }
}

QStringList Application::askRunningLauncherToShow()
{
    QLocalSocket socket;
    QElapsedTimer wait;
    wait.start();
    socket.connectToServer(SingleInstance::channelName());
    if (socket.waitForConnected(answerWaitMs)) {
        bool isNumber = false;
        const qint64 runningId = readLine(socket, wait).toLongLong(&isNumber);
        if (isNumber && runningId > 0) {
            allowToTakeForeground(runningId);
            socket.write(showRequest + '\n');
            socket.flush();
            const QString heading = QString::fromUtf8(readLine(socket, wait));
            const QString line = QString::fromUtf8(readLine(socket, wait));
            if (!heading.isEmpty() && !line.isEmpty())
                return {heading, line};
        }
    }
    return textsOfTheSystem();
}
