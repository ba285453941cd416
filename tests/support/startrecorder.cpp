// Stands in for the launcher in updater tests: each start appends the MD5 of its own program
// file and its working directory to launcher-started.txt beside it, so a test can tell
// which build was started, and where.
//
// Options, for tests that need a launcher that is still running:
//   --start-updater URL     hands over as the launcher does: starts the updater beside it,
//                           detached, with --update-url URL, and prints the updater's process id
//   --updater-output FILE   where the updater's output goes (appended)
//   --hold FILE             keeps FILE open meanwhile, as a running launcher keeps its files
//   --stay-ms N             ends N ms later instead of at once
#include "programnames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

QString option(const QStringList &arguments, const QString &name)
{
    const int at = arguments.indexOf(name);
    return at > 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

bool startUpdater(const QString &url, const QString &outputFile)
{
    QProcess updater;
    updater.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(updaterProgramName()));
    updater.setArguments({QStringLiteral("--update-url"), url});
    if (!outputFile.isEmpty()) {
        updater.setStandardOutputFile(outputFile, QIODevice::Append);
        updater.setStandardErrorFile(outputFile, QIODevice::Append);
    }
    qint64 pid = 0;
    if (!updater.startDetached(&pid))
        return false;
    std::printf("%lld\n", static_cast<long long>(pid));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile self(QCoreApplication::applicationFilePath());
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!self.open(QIODevice::ReadOnly) || !md5.addData(&self))
        return 1;
    self.close();
    QFile record(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("launcher-started.txt")));
    if (!record.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;
    record.write(md5.result().toHex() + ' ' + QFile::encodeName(QDir::currentPath()) + '\n');
    record.close();

    const QStringList arguments = app.arguments();
    // Held before the updater starts, so the updater can only get at it once this process ends.
    QFile held(option(arguments, QStringLiteral("--hold")));
    if (!held.fileName().isEmpty() && !held.open(QIODevice::ReadOnly))
        return 1;
    const QString updaterUrl = option(arguments, QStringLiteral("--start-updater"));
    if (!updaterUrl.isEmpty() && !startUpdater(updaterUrl, option(arguments, QStringLiteral("--updater-output"))))
        return 1;
    QThread::msleep(option(arguments, QStringLiteral("--stay-ms")).toULong());
    return 0;
}
