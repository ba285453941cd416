/*
 * Copies Qt's messages to a log file of limited size. startUpdaterLog opens the file and installs
 * writeLine, which passes each message to the previous handler and then, under a lock, appends it
 * with the local time. A file that could not be opened or is full is closed, and that state alone
 * ends logging to it.
 */
#include "updaterlog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cstdio>

namespace {

constexpr qint64 logLimit = 1 << 20;

QFile *logFile = nullptr;
QMutex logLock;
QtMessageHandler standardHandler = nullptr;

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    standardHandler(type, context, message);
    QMutexLocker locked(&logLock);
    if (!logFile->isOpen())
        return;
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() + " | "
                            + message.toUtf8() + '\n';
    // The line that would pass 1048576 bytes is dropped and a note written instead; closing the
    // file makes later calls return at the isOpen() test.
    if (logFile->size() + line.size() > logLimit) {
        logFile->write("... the rest of this run is not logged: the log is full\n");
        logFile->close();
        return;
    }
    logFile->write(line);
    logFile->flush();
}

} // namespace

void startUpdaterLog(const QString &path)
{
    // Set before the handler is installed, because writeLine uses the pointer without a null test.
    logFile = new QFile(path);
    // A file only: a link or a special file there (a pipe would block the open) is not written through.
    const QFileInfo existing(path);
    const bool usable = existing.isSymLink() || (existing.exists() && !existing.isFile())
                            ? false
                            : logFile->open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!usable)
        std::fprintf(stderr, "Updater: cannot write its log %s\n", qPrintable(path));
    standardHandler = qInstallMessageHandler(writeLine);
}
