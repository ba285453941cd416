#include "winesession.h"

#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

constexpr int bootTimeoutMs = 120000;

QProcessEnvironment wineEnvironment()
{
    QProcessEnvironment environment = programEnvironment();
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No Mono or Gecko installer prompts, neither at the boot nor when Wine refreshes the prefix.
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    return environment;
}

} // namespace

WineSession::~WineSession()
{
    if (!booted)
        return;
    for (const QString &option : {QStringLiteral("-k"), QStringLiteral("-w")}) {
        QProcess server;
        server.setProcessEnvironment(wineEnvironment());
        server.start(QStringLiteral("wineserver"), {option});
        server.waitForFinished(10000);
    }
    // The server leaves its socket folder in the temporary folder, named after the prefix.
    struct stat prefixStatus;
    if (::stat(QFile::encodeName(prefix()).constData(), &prefixStatus) != 0)
        return;
    const QString serverFolder = QStringLiteral("server-%1-%2")
                                     .arg(qulonglong(prefixStatus.st_dev), 0, 16)
                                     .arg(qulonglong(prefixStatus.st_ino), 0, 16);
    const QDir temporary(QDir::tempPath());
    for (const QString &folder : temporary.entryList({QStringLiteral("wine-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir wineFolder(temporary.filePath(folder));
        if (wineFolder.exists(serverFolder) && QDir(wineFolder.filePath(serverFolder)).removeRecursively())
            temporary.rmdir(folder);
    }
}

QString WineSession::missing()
{
    for (const QString &tool : {QStringLiteral("wine"), QStringLiteral("wineboot"), QStringLiteral("wineserver")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + QStringLiteral(" is not installed (Debian: apt-get install wine wine64)");
    }
    return QString();
}

QString WineSession::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("wine"));
}

QString WineSession::program64()
{
    const QString onSearchPath = QStandardPaths::findExecutable(QStringLiteral("wine64"));
    // Debian keeps it off the search path, where its wine script finds it.
    return onSearchPath.isEmpty() ? QStringLiteral("/usr/lib/wine/wine64") : onSearchPath;
}

QString WineSession::prefix() const
{
    return qEnvironmentVariable("WINEPREFIX");
}

QString WineSession::boot()
{
    if (prefix().isEmpty())
        return QStringLiteral("WINEPREFIX is not set");
    QProcess wineboot;
    wineboot.setProcessEnvironment(wineEnvironment());
    wineboot.setProcessChannelMode(QProcess::MergedChannels);
    wineboot.start(QStringLiteral("wineboot"), {QStringLiteral("-i")});
    booted = wineboot.waitForStarted();
    if (!wineboot.waitForFinished(bootTimeoutMs)) {
        wineboot.kill();
        wineboot.waitForFinished();
        return QStringLiteral("wineboot -i did not finish within %1 s").arg(bootTimeoutMs / 1000);
    }
    const QString output = QString::fromLocal8Bit(wineboot.readAll());
    if (wineboot.exitStatus() != QProcess::NormalExit || wineboot.exitCode() != 0)
        return QStringLiteral("wineboot -i failed with code %1:\n%2").arg(wineboot.exitCode()).arg(output);
    const QString zDrive = QFileInfo(prefix() + QStringLiteral("/dosdevices/z:")).symLinkTarget();
    if (zDrive != QLatin1String("/"))
        return QStringLiteral("drive Z: of the new prefix is '%1', not the host's root").arg(zDrive);
    return QString();
}

#ifdef WINE_PREFIX_TEMPLATE
QString WineSession::copyTemplate()
{
    if (prefix().isEmpty())
        return QStringLiteral("WINEPREFIX is not set");
    QProcess copy;
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QStringLiteral(WINE_COPY_PREFIX), {QStringLiteral(WINE_PREFIX_TEMPLATE), prefix()});
    booted = copy.waitForStarted();
    if (!copy.waitForFinished(bootTimeoutMs) || copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0)
        return QStringLiteral("copying the prefix template %1 failed: %2")
            .arg(QStringLiteral(WINE_PREFIX_TEMPLATE), QString::fromLocal8Bit(copy.readAll()));
    return QString();
}
#endif

QProcessEnvironment WineSession::environment() const
{
    QProcessEnvironment environment = wineEnvironment();
    // Wine hands WINEQT_ variables to the programs as QT_ ones: no offscreen platform here,
    // the programs' windows are real X windows. Their Qt messages go to stderr.
    environment.remove(QStringLiteral("WINEQT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("WINEQT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    return environment;
}

QString WineSession::windowsPath(const QString &hostPath)
{
    const QString absolute = QDir::cleanPath(QFileInfo(hostPath).absoluteFilePath());
    return QStringLiteral("Z:") + QString(absolute).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QList<qint64> WineSession::processesOf(const QString &windowsProgram)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (entry.toLongLong() <= 0 || !cmdline.open(QIODevice::ReadOnly))
            continue;
        // Wine writes the Windows command line there; its arguments may follow after a blank.
        const QString line = QString::fromLocal8Bit(cmdline.readAll().split('\0').value(0));
        if (line.startsWith(windowsProgram, Qt::CaseInsensitive)
            && (line.size() == windowsProgram.size() || line.at(windowsProgram.size()) == QLatin1Char(' ')))
            found.append(entry.toLongLong());
    }
    return found;
}
